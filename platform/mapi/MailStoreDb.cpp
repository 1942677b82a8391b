/*
 * Lends a fixed pool of MailStoreReader connections, all opened together on one database, to
 * threads one read at a time. m_readers owns the connections, and m_idle lists the ones not lent
 * out. Every public read goes through WithReader. It takes an idle reader under the mutex, waiting
 * on m_returned while none is idle, and runs the read outside the lock. It then puts the reader
 * back and wakes one waiter.
 */
#include "platform/mapi/MailStoreDb.h"

#include "platform/mapi/MapiGuard.h"

#include <algorithm>
#include <thread>

namespace winplat::mapi
{

namespace
{
// More connections than processors would only wait for the processors; each one costs a page
// cache of its own.
constexpr size_t kMostReaders = 8;
} // namespace

size_t MailStoreDb::ReaderCount() noexcept
{
    // hardware_concurrency returns 0 when it cannot tell, so the count is kept between 2 and
    // kMostReaders. For example, 0 gives 2, 4 gives 4, and 16 gives 8.
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 2, kMostReaders);
}

HRESULT MailStoreDb::Open(const std::string& path, std::shared_ptr<MailStoreDb>* out) noexcept
{
    return Guarded(
        "MailStoreDb::Open",
        [&]() -> HRESULT
        {
            // The out-pointer is cleared first, so any failure leaves it null. If one reader fails
            // to open, the whole open fails, and the readers already opened are freed along with
            // db.
            out->reset();
            auto db = std::make_shared<MailStoreDb>();
            const size_t count = ReaderCount();
            for (size_t i = 0; i < count; ++i)
            {
                std::unique_ptr<MailStoreReader> reader;
                if (HRESULT hr = MailStoreReader::Open(path, &reader); FAILED(hr))
                    return hr;
                // The raw pointer is taken before ownership moves. Moving the unique_ptr does not
                // move the reader, so the pointer in m_idle stays valid.
                db->m_idle.push_back(reader.get());
                db->m_readers.push_back(std::move(reader));
            }
            *out = std::move(db);
            return S_OK;
        },
        kMapiGuard);
}

template <typename Read> HRESULT MailStoreDb::WithReader(Read read) noexcept
{
    MailStoreReader* reader = nullptr;
    {
        std::unique_lock lock(m_mutex);
        m_returned.wait(lock, [this] { return !m_idle.empty(); });
        // The most recently returned reader is taken first. A thread reading alone therefore gets
        // the same connection back, and its cursors stay where they were.
        reader = m_idle.back();
        m_idle.pop_back();
    }
    // The reader's calls catch everything themselves: the reader always comes back.
    HRESULT hr = read(*reader);
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(reader);
    }
    // Notified after the lock is released, so the woken waiter can take the mutex at once.
    m_returned.notify_one();
    return hr;
}

HRESULT MailStoreDb::FindMailbox(std::string_view dn, MailboxRecord* out) noexcept
{
    return WithReader([&](MailStoreReader& r) { return r.FindMailbox(dn, out); });
}

HRESULT MailStoreDb::ResolveAccount(std::string_view name, MailboxRecord* out) noexcept
{
    return WithReader([&](MailStoreReader& r) { return r.ResolveAccount(name, out); });
}

HRESULT MailStoreDb::DisplayName(std::int64_t mailbox, std::string* out) noexcept
{
    return WithReader([&](MailStoreReader& r) { return r.DisplayName(mailbox, out); });
}

HRESULT MailStoreDb::RootFolderRows(std::int64_t mailbox, std::vector<Row>* rows) noexcept
{
    return WithReader([&](MailStoreReader& r) { return r.RootFolderRows(mailbox, rows); });
}

} // namespace winplat::mapi
