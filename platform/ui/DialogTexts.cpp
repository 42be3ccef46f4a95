/*
 * Hands out the one shared set of dialog texts, made on first use.
 */
#include "platform/ui/DialogTexts.h"

TDialogTexts& DialogTexts()
{
    static TDialogTexts texts;
    return texts;
}
