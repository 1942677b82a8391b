// An ordered, growable array of values.
#pragma once

#include "platform/base/WinTypes.h"

#include <vector>

template <class TYPE, class ARG_TYPE = const TYPE&> class CArray
{
public:
    INT_PTR GetSize() const noexcept { return static_cast<INT_PTR>(m_items.size()); }
    INT_PTR GetCount() const noexcept { return GetSize(); }
    BOOL IsEmpty() const noexcept { return m_items.empty(); }
    INT_PTR GetUpperBound() const noexcept { return GetSize() - 1; }

    const TYPE& GetAt(INT_PTR i) const { return m_items.at(static_cast<size_t>(i)); }
    TYPE& ElementAt(INT_PTR i) { return m_items.at(static_cast<size_t>(i)); }
    const TYPE& operator[](INT_PTR i) const { return GetAt(i); }
    TYPE& operator[](INT_PTR i) { return ElementAt(i); }
    void SetAt(INT_PTR i, ARG_TYPE v) { ElementAt(i) = v; }

    INT_PTR Add(ARG_TYPE v)
    {
        m_items.push_back(v);
        return GetUpperBound();
    }
    // Inserting at the end (i == GetSize()) is as cheap as Add.
    void InsertAt(INT_PTR i, ARG_TYPE v, INT_PTR nCount = 1)
    {
        m_items.insert(m_items.begin() + i, static_cast<size_t>(nCount), v);
    }
    void RemoveAt(INT_PTR i, INT_PTR nCount = 1)
    {
        m_items.erase(m_items.begin() + i, m_items.begin() + i + nCount);
    }
    void RemoveAll() noexcept { m_items.clear(); }
    void SetSize(INT_PTR nNewSize) { m_items.resize(static_cast<size_t>(nNewSize)); }

    auto begin() const noexcept { return m_items.begin(); }
    auto end() const noexcept { return m_items.end(); }

private:
    std::vector<TYPE> m_items;
};
