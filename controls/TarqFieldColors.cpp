/*
 * Holds an edit's normal, focus and disabled colours and shows one on a control. It tells its own
 * colour changes apart from outside changes, so that only outside changes are adopted.
 */
#include "controls/TarqFieldColors.h"

#include "platform/core/ScopeExit.h"
#include "platform/ui/Controls.h"

void TTarqFieldColors::Show(TControl& field, TColor color)
{
    showing_ = true;
    const TScopeExit endShowing([this] { showing_ = false; });
    field.SetColor(color);
}

void TTarqFieldColors::Adopt(TColor color)
{
    if (showing_)
        return;
    if (focus == normal)
        focus = color;
    normal = color;
}
