#pragma once
// Setters of published properties store the new value and repaint, lay out
// or notify only when it differs from the one they hold.

// Stores `value` in `field`; true when that changed the field.
template <class V>
bool StoreChanged(V& field, const V& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
