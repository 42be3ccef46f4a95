/* A SANE library for the acquisition tests whose devices fail as real
 * backends can: "hang" never answers a read, "crash" dies in one, and
 * "slow" takes a second for each line of its 8 x 4 page, whose lines are
 * gray levels 0, 32, 64 and 96; each opening of it scans on its own. A hang
 * writes a byte into the named pipe that FAULTY_SANE_HANGING names, so that
 * a test acts on a scan that hangs, not on one still starting. */

#include <fcntl.h>
#include <signal.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <sane/sane.h>

static const SANE_Device hang = {"hang", "Faulty", "Hanging", "test"};
static const SANE_Device crash = {"crash", "Faulty", "Crashing", "test"};
static const SANE_Device slow = {"slow", "Faulty", "Slow", "test"};
static const SANE_Device* devices[] = {&hang, &crash, &slow, NULL};

enum { SlowLines = 4, SlowWidth = 8 };

/* An opening of the slow device: the next line it sends. */
struct SlowScan {
    int line;
};

static int IsSlow(SANE_Handle handle) { return handle != (SANE_Handle)&hang && handle != (SANE_Handle)&crash; }

SANE_Status sane_init(SANE_Int* version, SANE_Auth_Callback authorize)
{
    (void)authorize;
    if (version)
        *version = SANE_VERSION_CODE(1, 0, 0);
    return SANE_STATUS_GOOD;
}

void sane_exit(void) {}

SANE_Status sane_get_devices(const SANE_Device*** list, SANE_Bool localOnly)
{
    (void)localOnly;
    *list = devices;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_open(SANE_String_Const name, SANE_Handle* handle)
{
    if (strcmp(name, "slow") == 0) {
        struct SlowScan* scan = calloc(1, sizeof *scan);
        if (scan == NULL)
            return SANE_STATUS_NO_MEM;
        *handle = scan;
        return SANE_STATUS_GOOD;
    }
    if (strcmp(name, "hang") != 0 && strcmp(name, "crash") != 0)
        return SANE_STATUS_INVAL;
    *handle = (SANE_Handle)(strcmp(name, "hang") == 0 ? &hang : &crash);
    return SANE_STATUS_GOOD;
}

void sane_close(SANE_Handle handle)
{
    if (IsSlow(handle))
        free(handle);
}

const SANE_Option_Descriptor* sane_get_option_descriptor(SANE_Handle handle, SANE_Int option)
{
    (void)handle;
    (void)option;
    return NULL;
}

SANE_Status sane_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value, SANE_Int* info)
{
    (void)handle;
    (void)option;
    (void)action;
    (void)value;
    (void)info;
    return SANE_STATUS_UNSUPPORTED;
}

SANE_Status sane_get_parameters(SANE_Handle handle, SANE_Parameters* parameters)
{
    parameters->format = SANE_FRAME_GRAY;
    parameters->last_frame = SANE_TRUE;
    parameters->bytes_per_line = 8;
    parameters->pixels_per_line = 8;
    parameters->lines = IsSlow(handle) ? SlowLines : 8;
    parameters->depth = 8;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_start(SANE_Handle handle)
{
    if (IsSlow(handle))
        ((struct SlowScan*)handle)->line = 0;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_read(SANE_Handle handle, SANE_Byte* data, SANE_Int most, SANE_Int* length)
{
    *length = 0;
    if (IsSlow(handle)) {
        struct SlowScan* scan = handle;
        if (scan->line == SlowLines)
            return SANE_STATUS_EOF;
        sleep(1);
        *length = most < SlowWidth ? most : SlowWidth;
        memset(data, 32 * scan->line++, (size_t)*length);
        return SANE_STATUS_GOOD;
    }
    (void)data;
    (void)most;
    if (handle == (SANE_Handle)&crash)
        raise(SIGSEGV);
    const char* hanging = getenv("FAULTY_SANE_HANGING");
    if (hanging != NULL) {
        const int notice = open(hanging, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const int written = notice >= 0 ? (int)write(notice, "h", 1) : -1;
        if (notice >= 0)
            close(notice);
        if (written != 1)
            return SANE_STATUS_IO_ERROR;
    }
    for (;;)
        pause();
}

void sane_cancel(SANE_Handle handle) { (void)handle; }

SANE_Status sane_set_io_mode(SANE_Handle handle, SANE_Bool nonBlocking)
{
    (void)handle;
    (void)nonBlocking;
    return SANE_STATUS_UNSUPPORTED;
}

SANE_Status sane_get_select_fd(SANE_Handle handle, SANE_Int* descriptor)
{
    (void)handle;
    (void)descriptor;
    return SANE_STATUS_UNSUPPORTED;
}

SANE_String_Const sane_strstatus(SANE_Status status)
{
    (void)status;
    return "faulty";
}
