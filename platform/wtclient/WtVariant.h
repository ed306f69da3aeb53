#pragma once
// Building and reading the variant record of WTClientApi.h with Qt texts.
#include "WTClientApi.h"

#include <QString>

namespace wtclient {

// A new OLE string holding the text; free it with freeBstr (or variantClear).
WTBstr allocBstr(const QString& text);
void freeBstr(WTBstr text);
QString bstrText(WTBstr text);

// A variant that owns nothing (WT_VT_EMPTY).
WTVariant emptyVariant();
// Frees what the variant owns and leaves it empty.
void variantClear(WTVariant& value);
// The variant holds a copy of the text as an OLE string (the old content is freed).
void setVariantText(WTVariant& value, const QString& text);
void setVariantInt(WTVariant& value, int32_t number);
// The value as text: empty for an empty variant; numbers in the C locale.
QString variantText(const WTVariant& value);

// Owns one variant for the scope of a call.
class ScopedVariant {
public:
    ScopedVariant() : m_value(emptyVariant()) {}
    explicit ScopedVariant(const QString& text) : ScopedVariant() { setVariantText(m_value, text); }
    ~ScopedVariant() { variantClear(m_value); }
    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;

    WTVariant* get() { return &m_value; }
    const WTVariant& value() const { return m_value; }

private:
    WTVariant m_value;
};

} // namespace wtclient
