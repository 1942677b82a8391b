/*
 * Copies a caller's SRestriction tree into Restriction nodes that own their values, then evaluates
 * the copy against one row. Copy recurses through AND, OR, NOT and COMMENT nodes via
 * CopyCombination and CopyChildren, adding one to the depth at each level, and hands every other
 * kind to CopyCondition. Matches walks the copied tree, and every condition looks up its property
 * with FindInRow, so a property that is absent or reported as an error fails the condition.
 */
#include "platform/mapi/Restriction.h"

#include <algorithm>

namespace winplat::mapi
{

namespace
{

// The low 16 bits of a fuzzy level pick one of these three ways of matching; FL_IGNORECASE is a
// flag above them.
constexpr ULONG FL_FULLSTRING = 0x00000;
constexpr ULONG FL_SUBSTRING = 0x00001;
constexpr ULONG FL_PREFIX = 0x00002;
constexpr ULONG FL_IGNORECASE = 0x10000;
constexpr ULONG BMR_EQZ = 0;
constexpr ULONG BMR_NEZ = 1;
// Deep enough for any restriction a program builds; stops a cyclic tree.
constexpr int kMaxDepth = 64;

// Turns a three-way order into the truth of a relop; for example, RELOP_LE with order -1 gives
// true, and with order 1 gives false.
bool Relate(ULONG relop, int order)
{
    switch (relop)
    {
    case RELOP_LT:
        return order < 0;
    case RELOP_LE:
        return order <= 0;
    case RELOP_GT:
        return order > 0;
    case RELOP_GE:
        return order >= 0;
    case RELOP_EQ:
        return order == 0;
    case RELOP_NE:
        return order != 0;
    default:
        return false;
    }
}

bool KnownRelop(ULONG relop)
{
    // Relies on the relops Relate handles being numbered from zero up to RELOP_NE, so any value
    // above is refused while copying.
    return relop <= RELOP_NE;
}

// Text of a value as UTF-16, or bytes, for content matching.
bool ContentMatches(const PropValue& have, const PropValue& want, ULONG fuzzy)
{
    ULONG how = fuzzy & 0xFFFF;
    bool ignoreCase = (fuzzy & FL_IGNORECASE) != 0;
    // Binary values match only binary values and compare byte for byte; the case flag has no
    // effect on them.
    if (const auto* hb = have.Bytes())
    {
        const auto* wb = want.Bytes();
        if (wb == nullptr)
            return false;
        if (how == FL_FULLSTRING)
            return *hb == *wb;
        if (how == FL_PREFIX)
            return hb->size() >= wb->size() && std::equal(wb->begin(), wb->end(), hb->begin());
        return std::search(hb->begin(), hb->end(), wb->begin(), wb->end()) != hb->end();
    }
    // Anything else is taken as text and converted to UTF-16; a value As cannot turn into text
    // makes the match fail.
    auto h = have.As(CHANGE_PROP_TYPE(have.Tag(), PT_UNICODE), true);
    auto w = want.As(CHANGE_PROP_TYPE(want.Tag(), PT_UNICODE), true);
    if (!h || !w || !h->WideText() || !w->WideText())
        return false;
    const std::u16string& hs = *h->WideText();
    const std::u16string& ws = *w->WideText();
    // Compares ws with as many code units of hs as ws has, starting at pos, folding case when the
    // level asks for it.
    auto equalAt = [&](size_t pos)
    {
        std::u16string part = hs.substr(pos, ws.size());
        return ignoreCase ? CompareNoCase(part, ws) == 0 : part == ws;
    };
    if (how == FL_FULLSTRING)
        return hs.size() == ws.size() && equalAt(0);
    if (how == FL_PREFIX)
        return hs.size() >= ws.size() && equalAt(0);
    // Tries each start that leaves room for ws: hs "Hello" and ws "LL" with FL_IGNORECASE fail at
    // 0 and 1 and match at 2.
    for (size_t pos = 0; pos + ws.size() <= hs.size(); ++pos)
    {
        if (equalAt(pos))
            return true;
    }
    return false;
}

} // namespace

// Matches on the property identifier alone, so a value of any type but PT_ERROR counts; the first
// such value wins.
const PropValue* FindInRow(const Row& row, ULONG tag) noexcept
{
    for (const PropValue& v : row)
    {
        if (v.Id() == PROP_ID(tag) && v.Type() != PT_ERROR)
            return &v;
    }
    return nullptr;
}

HRESULT Restriction::CopyChildren(const SRestriction* list, ULONG count, int depth)
{
    if (count != 0 && list == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    for (ULONG i = 0; i < count; ++i)
    {
        std::unique_ptr<Restriction> child;
        if (HRESULT hr = Copy(list[i], &child, depth + 1); FAILED(hr))
            return hr;
        m_children.push_back(std::move(child));
    }
    return S_OK;
}

HRESULT Restriction::Copy(const SRestriction& res, std::unique_ptr<Restriction>* out, int depth)
{
    // Children are copied at depth + 1, so a node deeper than kMaxDepth, as in a tree whose
    // pointers loop, ends the copy with MAPI_E_TOO_COMPLEX.
    if (depth > kMaxDepth)
        return MAPI_E_TOO_COMPLEX;
    auto r = std::make_unique<Restriction>();
    r->m_type = res.rt;
    const bool combination =
        res.rt == RES_AND || res.rt == RES_OR || res.rt == RES_NOT || res.rt == RES_COMMENT;
    if (HRESULT hr = combination ? r->CopyCombination(res, depth) : r->CopyCondition(res);
        FAILED(hr))
        return hr;
    *out = std::move(r);
    return S_OK;
}

HRESULT Restriction::CopyCombination(const SRestriction& res, int depth)
{
    switch (res.rt)
    {
    case RES_AND:
    case RES_OR:
        return CopyChildren(res.res.resAnd.lpRes, res.res.resAnd.cRes, depth);
    case RES_NOT:
        // A NOT always holds exactly one child, which Matches relies on when it reads front();
        // CopyChildren refuses a null lpRes.
        return CopyChildren(res.res.resNot.lpRes, 1, depth);
    default: // RES_COMMENT
        // A comment is kept as an AND of what it wraps; with nothing wrapped, an AND of no
        // children matches every row.
        m_type = RES_AND;
        if (res.res.resComment.lpRes == nullptr)
            return S_OK; // a bare comment restricts nothing
        return CopyChildren(res.res.resComment.lpRes, 1, depth);
    }
}

HRESULT Restriction::CopyValueCondition(ULONG relop, ULONG tag, const SPropValue& value)
{
    m_relop = relop;
    m_tag = tag;
    m_value = PropValue::From(value);
    // From gives nullopt for value types the layer does not keep, so such a condition is reported
    // as too complex rather than malformed.
    return m_value ? S_OK : MAPI_E_TOO_COMPLEX;
}

HRESULT Restriction::CopyCondition(const SRestriction& res)
{
    switch (res.rt)
    {
    case RES_PROPERTY:
    {
        const SPropertyRestriction& p = res.res.resProperty;
        if (p.lpProp == nullptr || !KnownRelop(p.relop))
            return MAPI_E_INVALID_PARAMETER;
        return CopyValueCondition(p.relop, p.ulPropTag, *p.lpProp);
    }
    case RES_CONTENT:
    {
        const SContentRestriction& c = res.res.resContent;
        if (c.lpProp == nullptr)
            return MAPI_E_INVALID_PARAMETER;
        ULONG how = c.ulFuzzyLevel & 0xFFFF;
        if (how != FL_FULLSTRING && how != FL_SUBSTRING && how != FL_PREFIX)
            return MAPI_E_TOO_COMPLEX;
        return CopyValueCondition(c.ulFuzzyLevel, c.ulPropTag, *c.lpProp);
    }
    case RES_BITMASK:
        if (res.res.resBitMask.relBMR != BMR_EQZ && res.res.resBitMask.relBMR != BMR_NEZ)
            return MAPI_E_INVALID_PARAMETER;
        m_relop = res.res.resBitMask.relBMR;
        m_tag = res.res.resBitMask.ulPropTag;
        m_number = res.res.resBitMask.ulMask;
        return S_OK;
    case RES_SIZE:
        if (!KnownRelop(res.res.resSize.relop))
            return MAPI_E_INVALID_PARAMETER;
        m_relop = res.res.resSize.relop;
        m_tag = res.res.resSize.ulPropTag;
        m_number = res.res.resSize.cb;
        return S_OK;
    case RES_EXIST:
        m_tag = res.res.resExist.ulPropTag;
        return S_OK;
    case RES_COMPAREPROPS:
        if (!KnownRelop(res.res.resCompareProps.relop))
            return MAPI_E_INVALID_PARAMETER;
        m_relop = res.res.resCompareProps.relop;
        m_tag = res.res.resCompareProps.ulPropTag1;
        m_tag2 = res.res.resCompareProps.ulPropTag2;
        return S_OK;
    default:
        return MAPI_E_TOO_COMPLEX;
    }
}

bool Restriction::Matches(const Row& row) const
{
    switch (m_type)
    {
    // With no children, AND matches every row and OR matches none.
    case RES_AND:
        return std::all_of(m_children.begin(), m_children.end(),
                           [&](const auto& c) { return c->Matches(row); });
    case RES_OR:
        return std::any_of(m_children.begin(), m_children.end(),
                           [&](const auto& c) { return c->Matches(row); });
    case RES_NOT:
        return !m_children.front()->Matches(row);
    case RES_EXIST:
        return FindInRow(row, m_tag) != nullptr;
    default:
        break;
    }
    const PropValue* have = FindInRow(row, m_tag);
    // For every remaining kind a missing property fails the condition, even under RELOP_NE.
    if (have == nullptr)
        return false;
    switch (m_type)
    {
    case RES_PROPERTY:
    {
        auto order = PropValue::Compare(*have, *m_value);
        // A nullopt from Compare fails every relop, including RELOP_NE.
        return order && Relate(m_relop, *order);
    }
    case RES_CONTENT:
        return ContentMatches(*have, *m_value, m_relop);
    case RES_BITMASK:
    {
        // Only PT_LONG values are masked; the value is cut to a ULONG before the AND.
        if (have->Type() != PT_LONG)
            return false;
        bool zero = (static_cast<ULONG>(have->Integer()) & m_number) == 0;
        return m_relop == BMR_EQZ ? zero : !zero;
    }
    case RES_SIZE:
    {
        ULONG size = have->Size();
        // The size is reduced to an order against cb: size 10 with cb 20 gives -1, so RELOP_LT
        // holds and RELOP_GE does not.
        return Relate(m_relop, size < m_number ? -1 : (size > m_number ? 1 : 0));
    }
    case RES_COMPAREPROPS:
    {
        // If either property is missing, the comparison fails.
        const PropValue* other = FindInRow(row, m_tag2);
        if (other == nullptr)
            return false;
        auto order = PropValue::Compare(*have, *other);
        return order && Relate(m_relop, *order);
    }
    default:
        return false;
    }
}

} // namespace winplat::mapi
