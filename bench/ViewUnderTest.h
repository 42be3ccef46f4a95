#pragma once
// An image view of its own 800 x 600 window, with an input/output component
// attached to load into it: what the load benches time.

#include <memory>

#include "imaging/formats/BrelvixIO.h"
#include "imaging/views/BrelvixView.h"
#include "platform/ui/Form.h"

struct TViewUnderTest {
    // `legacy`: the view at its defaults, its picture in a platform TBitmap;
    // otherwise in the library's own store.
    TViewUnderTest(TForm& form, bool legacy) : View(new TBrelvixView(&form)), IO(std::make_unique<TBrelvixIO>(nullptr))
    {
        View->SetParent(&form);
        View->SetBounds(0, 0, 800, 600);
        View->SetLegacyBitmap(legacy);
        IO->SetAttachedBrelvix(View);
    }

    TBrelvixView* View; // the form's
    std::unique_ptr<TBrelvixIO> IO;
};
