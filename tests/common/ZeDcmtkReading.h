#pragma once

// DCMTK's own reading of a file, as the pre-scan's verdicts are held to it:
// loadFile on a thread with a large stack (room for a nesting that would
// overflow an ordinary one), and how deep the sequences of what it read nest.

#include <QByteArray>
#include <QFile>
#include <QString>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcitem.h"
#include "dcmtk/dcmdata/dcmetinf.h"
#include "dcmtk/dcmdata/dcsequen.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace ZeDcmtkReading {

// The deepest nesting of sequences in what DCMTK read, walked without recursion.
inline int nestingOf(DcmFileFormat& file)
{
    std::vector<std::pair<DcmObject*, int>> open{{file.getMetaInfo(), 0}, {file.getDataset(), 0}};
    int deepest = 0;
    while (!open.empty()) {
        const std::pair<DcmObject*, int> top = open.back();
        open.pop_back();
        if (!top.first)
            continue;
        const DcmEVR ident = top.first->ident();
        const bool sequence = ident == EVR_SQ;
        const bool item = ident == EVR_item || ident == EVR_dataset || ident == EVR_metainfo || ident == EVR_dirRecord;
        if (!sequence && !item)
            continue;
        if (sequence)
            deepest = std::max(deepest, top.second + 1);
        // In order, one step each (an index would walk the list from its start).
        for (DcmObject* child = top.first->nextInContainer(nullptr); child; child = top.first->nextInContainer(child))
            open.push_back({child, top.second + (sequence ? 1 : 0)});
    }
    return deepest;
}

struct Result
{
    bool loaded = false; // loadFile gave no error and threw nothing
    int depth = 0;       // of what it read, also when it failed
};

namespace detail {

struct Job
{
    QByteArray path;
    Result result;
};

inline void* run(void* argument)
{
    auto* job = static_cast<Job*>(argument);
    DcmFileFormat file;
    try {
        job->result.loaded =
            file.loadFile(OFFilename(job->path.constData()), EXS_Unknown, EGL_noChange, 4096, ERM_autoDetect).good();
    } catch (...) {
        job->result.loaded = false;
    }
    job->result.depth = nestingOf(file);
    return nullptr;
}

} // namespace detail

// DCMTK's reading of the file at `path`, with its default options.
inline Result read(const QString& path)
{
    detail::Job job{QFile::encodeName(path), Result()};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Room for the deep reading a wrong verdict would let through.
    pthread_attr_setstacksize(&attributes, std::size_t(1) << 30);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, detail::run, &job) == 0)
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return job.result;
}

} // namespace ZeDcmtkReading
