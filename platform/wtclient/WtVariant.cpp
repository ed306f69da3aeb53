/*
 * Stores Qt texts and integers in variant records and turns variants back into text. A string is
 * one malloc block whose pointer lies past a 4-byte length, so allocating, freeing and reading
 * must agree on that offset. The setters clear the old content first, so a variant passed to them
 * must already be initialised.
 */
#include "WtVariant.h"

#include <cstdlib>
#include <cstring>

namespace wtclient {

WTBstr allocBstr(const QString& text)
{
    // Counts bytes without the closing zero: "abc" stores 6 in a block of 4 + 6 + 2 = 12 bytes.
    const auto bytes = static_cast<uint32_t>(text.size() * sizeof(char16_t));
    // Length prefix, the text, a closing zero.
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(char16_t)));
    if (!block)
        return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    auto* chars = reinterpret_cast<char16_t*>(block + sizeof(uint32_t));
    std::memcpy(chars, text.utf16(), bytes);
    chars[text.size()] = u'\0';
    return chars;
}

void freeBstr(WTBstr text)
{
    if (text)
        std::free(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

QString bstrText(WTBstr text)
{
    if (!text)
        return {};
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char*>(text) - sizeof(uint32_t), sizeof bytes);
    // The length comes from the prefix, so zero characters inside the text survive.
    return QString::fromUtf16(text, qsizetype(bytes / sizeof(char16_t)));
}

WTVariant emptyVariant()
{
    WTVariant value;
    std::memset(&value, 0, sizeof value);
    return value;
}

void variantClear(WTVariant& value)
{
    // Only the string type owns memory here; the reset afterwards makes a second clear harmless.
    if (value.vt == WT_VT_BSTR)
        freeBstr(value.bstrVal);
    value = emptyVariant();
}

void setVariantText(WTVariant& value, const QString& text)
{
    variantClear(value);
    value.vt = WT_VT_BSTR;
    value.bstrVal = allocBstr(text);
}

void setVariantInt(WTVariant& value, int32_t number)
{
    variantClear(value);
    value.vt = WT_VT_I4;
    value.lVal = number;
}

QString variantText(const WTVariant& value)
{
    switch (value.vt) {
    case WT_VT_I2: return QString::number(value.iVal);
    case WT_VT_I4: return QString::number(value.lVal);
    case WT_VT_UI1: return QString::number(value.bVal);
    case WT_VT_R4: return QString::number(value.fltVal);
    case WT_VT_R8: return QString::number(value.dblVal);
    case WT_VT_BOOL: return value.boolVal ? QStringLiteral("True") : QStringLiteral("False");
    case WT_VT_BSTR: return bstrText(value.bstrVal);
    default: return {};
    }
}

} // namespace wtclient
