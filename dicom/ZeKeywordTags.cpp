/*
 * Resolves attribute keywords to tags through one process-wide map. A lookup first tries the map
 * under a shared lock; a miss searches DCMTK's dictionary and inserts the outcome under an
 * exclusive lock. Entries are never changed or erased once stored.
 */
#include "ZeKeywordTags.h"

#include "dcmtk/dcmdata/dcerror.h"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace {

struct Entry
{
    OFCondition condition;
    DcmTagKey key;
    DcmEVR vr = EVR_UNKNOWN;
};

class Cache
{
public:
    OFCondition find(const char* keyword, DcmTag& tag)
    {
        {
            std::shared_lock<std::shared_mutex> lock(m_mutex);
            const auto it = m_entries.find(keyword);
            if (it != m_entries.end())
                return answer(it->second, tag);
        }
        // First use of this keyword: the dictionary search runs outside our
        // lock (it takes the dictionary's own), then the answer is kept.
        DcmTag found;
        Entry entry;
        entry.condition = DcmTag::findTagFromName(keyword, found);
        if (entry.condition.good()) {
            entry.key = found;
            entry.vr = found.getEVR();
        }
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        // Two threads may miss on the same keyword together; emplace keeps the first entry and
        // both answer from it.
        const auto it = m_entries.emplace(std::string(keyword), entry).first;
        return answer(it->second, tag);
    }

private:
    static OFCondition answer(const Entry& entry, DcmTag& tag)
    {
        // On a stored failure the caller's tag stays untouched.
        if (entry.condition.good())
            tag = DcmTag(entry.key, DcmVR(entry.vr));
        return entry.condition;
    }

    std::shared_mutex m_mutex;
    // The transparent std::less<> lets find() compare a const char* without building a
    // std::string.
    std::map<std::string, Entry, std::less<>> m_entries;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

} // namespace

namespace ZeKeywordTags {

OFCondition find(const char* keyword, DcmTag& tag)
{
    if (!keyword || !*keyword)
        return EC_IllegalParameter;
    return cache().find(keyword, tag);
}

} // namespace ZeKeywordTags
