/*
 * Reads and writes an object's properties by dotted path, using the class information that
 * GetClassInfo provides. ResolvePropPath walks each step but the last through object-valued
 * properties; the getters and setters then dispatch on the property's kind. Text forms convert
 * both ways: integers may show as named constants, sets as comma lists of element names, and
 * component references as names looked up near the object. A string given for a non-string
 * property goes through SetPropText, which parses it and calls SetPropValue again on the resolved
 * object. IsStoredProp decides which values a writer keeps.
 */
#include "platform/core/Properties.h"

#include "platform/core/Strings.h"

namespace {

[[noreturn]] void UnknownProperty(const std::string& name)
{
    throw CreateFmt<EPropertyError>("Property %s does not exist", name);
}

// Callers pass the whole path as `path`, so the error names what was asked for rather than the
// step that failed.
const TPropInfo& RequireProp(TObject& object, const std::string& name, const std::string& path)
{
    const TPropInfo* prop = GetPropInfo(object, name);
    if (!prop)
        UnknownProperty(path);
    return *prop;
}

std::string IntegerToText(const TPropInfo& prop, int64_t value)
{
    // 32-bit properties match constants by their bits, so unsigned colour
    // values find the negative system-colour constants.
    const bool bits32 = prop.Kind == tkInteger;
    // The first matching constant wins, and with no match the number is written in decimal. For
    // example, a 32-bit value 0xFFFFFFFF matches a constant declared as -1.
    if (prop.Idents)
        for (const TIdentMapEntry& entry : *prop.Idents)
            if (bits32 ? static_cast<uint32_t>(entry.Value) == static_cast<uint32_t>(value) : entry.Value == value)
                return entry.Name;
    return IntToStr(value);
}

int64_t TextToInteger(const TPropInfo& prop, const std::string& text)
{
    // Constant names match case-insensitively before the text is tried as a number, and text that
    // is neither is rejected.
    if (prop.Idents)
        for (const TIdentMapEntry& entry : *prop.Idents)
            if (SameText(entry.Name, text))
                return entry.Value;
    int64_t value = 0;
    if (!TryStrToInt64(Trim(text), value))
        platform_detail::InvalidValue();
    return value;
}

// Looks among the context's own components, then its owner's, and so on up;
// each level's own name counts too, so a form can name itself.
TComponent* FindComponentNear(TObject* context, const std::string& name)
{
    for (auto* level = dynamic_cast<TComponent*>(context); level; level = level->Owner()) {
        if (TComponent* found = level->FindComponent(name))
            return found;
        if (SameText(level->Name(), name))
            return level;
    }
    return nullptr;
}

bool SameValue(const TPropValue& a, const TPropValue& b)
{
    // `a` is the declared default (see IsStoredProp), so only an integer default is widened to the
    // current value's type. A default of 1 against a current true counts as the same.
    if (a == b)
        return true;
    // Defaults may be declared as integers for boolean or float properties.
    if (std::holds_alternative<int64_t>(a) && std::holds_alternative<bool>(b))
        return std::get<int64_t>(a) == (std::get<bool>(b) ? 1 : 0);
    if (std::holds_alternative<int64_t>(a) && std::holds_alternative<double>(b))
        return static_cast<double>(std::get<int64_t>(a)) == std::get<double>(b);
    return false;
}

} // namespace

const TPropInfo* GetPropInfo(const TObject& object, const std::string& name)
{
    const TClassInfo* info = GetClassInfo(&object);
    return info ? info->FindProperty(name) : nullptr;
}

TPropTarget ResolvePropPath(TObject& object, const std::string& path)
{
    TObject* current = &object;
    const std::vector<std::string> steps = SplitString(path, '.');
    // Every step but the last must be a class or string-list property whose getter yields an
    // object. For "Font.Name", Font is read from `object` and Name is looked up on the result.
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        const TPropInfo& prop = RequireProp(*current, steps[i], path);
        if (prop.Kind != tkClass && prop.Kind != tkStrings)
            UnknownProperty(path);
        current = platform_detail::ToObject(prop.Get(*current));
        if (!current)
            UnknownProperty(path);
    }
    return TPropTarget{current, &RequireProp(*current, steps.back(), path)};
}

TObject* GetObjectProp(TObject& object, const TPropInfo& prop)
{
    // A property without a getter reads as no object.
    return prop.Get ? platform_detail::ToObject(prop.Get(object)) : nullptr;
}

TObject* GetObjectProp(TObject& object, const std::string& path)
{
    const TPropTarget target = ResolvePropPath(object, path);
    return GetObjectProp(*target.Object, *target.Prop);
}

TPropValue GetPropValue(TObject& object, const std::string& path)
{
    const TPropTarget target = ResolvePropPath(object, path);
    // A write-only property reads as an empty value.
    if (!target.Prop->Get)
        return TPropValue{};
    return target.Prop->Get(*target.Object);
}

void SetPropValue(TObject& object, const std::string& path, const TPropValue& value)
{
    const TPropTarget target = ResolvePropPath(object, path);
    const TPropInfo& prop = *target.Prop;
    // Retired properties accept and ignore any value, so old stored data still loads.
    if (prop.Kind == tkRetired)
        return;
    // SetPropText resolves the path again and comes back here with a parsed, non-string value, so
    // the recursion ends after one step.
    if (const auto* text = std::get_if<std::string>(&value); text && prop.Kind != tkString) {
        SetPropText(object, path, *text);
        return;
    }
    switch (prop.Kind) {
    case tkClass:
    case tkStrings:
    case tkComponent: {
        TObject* source = platform_detail::ToObject(value);
        if (!prop.Accepts(source))
            platform_detail::InvalidValue();
        if (prop.Set) {
            prop.Set(*target.Object, source);
            return;
        }
        // A sub-object without a setter takes a copy of the value.
        auto* own = dynamic_cast<TPersistent*>(platform_detail::ToObject(prop.Get(*target.Object)));
        auto* from = dynamic_cast<TPersistent*>(source);
        // Both sides must be persistent objects to be copied.
        if (!own || !from)
            platform_detail::InvalidValue();
        own->Assign(from);
        return;
    }
    case tkEnumeration:
        // An ordinal without a name is rejected; without enum information nothing is checked.
        if (prop.EnumType && prop.EnumType->NameOf(platform_detail::ToInt(value)).empty())
            platform_detail::InvalidValue();
        break;
    case tkSet:
        // Any bit at or above the element count is rejected: with 3 names, 8 (bit 3) shifted by 3
        // gives 1 and fails, while 7 gives 0. The check is skipped at 64 names, where the shift
        // would be undefined.
        if (prop.EnumType && prop.EnumType->Names.size() < 64 &&
            (static_cast<uint64_t>(platform_detail::ToInt(value)) >> prop.EnumType->Names.size()) != 0)
            platform_detail::InvalidValue();
        break;
    case tkMethod: throw CreateFmt<EPropertyError>("Property %s is an event", path);
    default: break;
    }
    // Validation comes first, so a bad value on a read-only property reports the bad value.
    if (!prop.Set)
        throw CreateFmt<EPropertyError>("Property %s is read-only", path);
    prop.Set(*target.Object, value);
}

std::string GetPropText(TObject& object, const std::string& path)
{
    const TPropTarget target = ResolvePropPath(object, path);
    // A write-only property gives the text of an empty value, except a retired one, which gives
    // "".
    if (!target.Prop->Get)
        return target.Prop->Kind == tkRetired ? std::string() : PropValueToText(*target.Prop, TPropValue{});
    return PropValueToText(*target.Prop, target.Prop->Get(*target.Object));
}

void SetPropText(TObject& object, const std::string& path, const std::string& text)
{
    const TPropTarget target = ResolvePropPath(object, path);
    const TPropInfo& prop = *target.Prop;
    if (prop.Kind == tkRetired)
        return;
    // A string list is filled in place through SetText, so it needs no setter.
    if (prop.Kind == tkStrings) {
        auto* strings = dynamic_cast<TStrings*>(platform_detail::ToObject(prop.Get(*target.Object)));
        if (!strings)
            platform_detail::InvalidValue();
        strings->SetText(text);
        return;
    }
    // The property's own object is the context, so component names are looked up from there and
    // its owners.
    SetPropValue(*target.Object, prop.Name, TextToPropValue(prop, text, target.Object));
}

void SetEventProp(TObject& object, const std::string& path, const std::any& handler)
{
    const TPropTarget target = ResolvePropPath(object, path);
    if (target.Prop->Kind != tkMethod)
        throw CreateFmt<EPropertyError>("Property %s is not an event", path);
    target.Prop->SetEvent(*target.Object, handler);
}

bool IsStoredProp(TObject& object, const TPropInfo& prop)
{
    // Order of the checks: retired or unreadable properties are never stored, then StoredIf may
    // veto, then a value equal to its default is skipped, and an empty string counts as a default.
    if (prop.Kind == tkRetired || !prop.Get)
        return false;
    if (prop.StoredIf && !prop.StoredIf(object))
        return false;
    if (prop.Default)
        return !SameValue(*prop.Default, prop.Get(object));
    if (prop.Kind == tkString)
        return !platform_detail::ToString(prop.Get(object)).empty();
    return true;
}

std::string PropValueToText(const TPropInfo& prop, const TPropValue& value)
{
    switch (prop.Kind) {
    case tkInteger:
    case tkInt64: return IntegerToText(prop, platform_detail::ToInt(value));
    case tkFloat: return FloatToStr(platform_detail::ToFloat(value));
    // These are the only words TextToPropValue accepts back.
    case tkBool: return platform_detail::ToBool(value) ? "True" : "False";
    case tkString: return platform_detail::ToString(value);
    case tkEnumeration: return prop.EnumType->NameOf(platform_detail::ToInt(value));
    case tkSet: return SetToString(*prop.EnumType, static_cast<uint64_t>(platform_detail::ToInt(value)));
    case tkComponent: {
        const auto* component = dynamic_cast<const TComponent*>(platform_detail::ToObject(value));
        return component ? component->Name() : std::string();
    }
    case tkStrings: {
        const auto* strings = dynamic_cast<const TStrings*>(platform_detail::ToObject(value));
        return strings ? strings->Text() : std::string();
    }
    case tkRetired: return std::string();
    default: throw CreateFmt<EPropertyError>("Property %s has no text form", prop.Name);
    }
}

TPropValue TextToPropValue(const TPropInfo& prop, const std::string& text, TObject* context)
{
    switch (prop.Kind) {
    case tkInteger:
    case tkInt64: return TextToInteger(prop, text);
    case tkFloat: {
        double value = 0;
        if (!TryStrToFloat(text, value))
            platform_detail::InvalidValue();
        return value;
    }
    case tkBool: {
        // Only "True" or "False", in any case and trimmed, are accepted; "1" is invalid.
        if (SameText(Trim(text), "True"))
            return true;
        if (SameText(Trim(text), "False"))
            return false;
        platform_detail::InvalidValue();
    }
    case tkString: return text;
    case tkEnumeration: {
        // ValueOf gives a negative ordinal for an unknown name.
        const int64_t ordinal = prop.EnumType->ValueOf(Trim(text));
        if (ordinal < 0)
            platform_detail::InvalidValue();
        return ordinal;
    }
    case tkSet: return static_cast<int64_t>(StringToSet(*prop.EnumType, text));
    case tkComponent: {
        const std::string name = Trim(text);
        // Empty text clears the reference instead of failing the look-up.
        if (name.empty())
            return static_cast<TObject*>(nullptr);
        TComponent* found = FindComponentNear(context, name);
        if (!found)
            platform_detail::InvalidValue();
        return static_cast<TObject*>(found);
    }
    case tkRetired: return TPropValue{};
    default: throw CreateFmt<EPropertyError>("Property %s has no text form", prop.Name);
    }
}

std::string SetToString(const TEnumInfo& elements, uint64_t bits, bool brackets)
{
    std::string text;
    // Only the first 64 elements fit the mask. With names A, B, C, bits 5 gives "A,C", or "[A,C]"
    // with brackets.
    for (size_t i = 0; i < elements.Names.size() && i < 64; ++i)
        if (bits & (uint64_t{1} << i)) {
            if (!text.empty())
                text += ',';
            text += elements.Names[i];
        }
    return brackets ? "[" + text + "]" : text;
}

uint64_t StringToSet(const TEnumInfo& elements, const std::string& text)
{
    std::string body = Trim(text);
    // An opening bracket must be matched by a closing one: "[A" raises, and "[]" and "" both give
    // 0.
    if (!body.empty() && body.front() == '[') {
        if (body.back() != ']')
            platform_detail::InvalidValue();
        body = body.substr(1, body.size() - 2);
    }
    uint64_t bits = 0;
    if (Trim(body).empty())
        return bits;
    for (const std::string& part : SplitString(body, ',')) {
        const std::string name = Trim(part);
        const int64_t ordinal = elements.ValueOf(name);
        // An unknown name, or an element past bit 63, is reported by name.
        if (ordinal < 0 || ordinal >= 64)
            throw CreateFmt<EPropertyConvertError>("Invalid property element: %s", name);
        bits |= uint64_t{1} << ordinal;
    }
    return bits;
}
