// The cache worker's background work: one node per pass, its file copied
// into the temporary folder and its image built when the budget admits it.
#include "ZeCacheHandler.h"

#include "ZeDicomDirNode.h"

void ZeCacheHandler::preloadStep()
{
    stopPreloadTimer();
    const bool fromStart = m_preloadSeries == 0 && m_preloadNode == 0;
    if (ZeDicomDirNode* node = nextPreloadNode()) {
        const int expansions = m_expansionsReported;
        processNode(node, QString(), -1);
        // A node is taken once per background pass, whatever came of it (a
        // file that cannot be read or copied, an image the budget refuses);
        // only a copy that gave way to a request is tried again. A node that
        // was expanded is gone: its frames are new nodes of the pass.
        if (!m_gaveWay && expansions == m_expansionsReported)
            m_passedOver.insert(node);
        return;
    }
    m_preloadSeries = 0;
    m_preloadNode = 0;
    if (fromStart) {
        // Nothing left from the first node on: the pass is over, and the
        // worker rests until a request or the preload timer starts another.
        m_preload = false;
        m_passedOver.clear();
        m_finishedRounds.fetchAndAddOrdered(1);
    }
}

ZeDicomDirNode* ZeCacheHandler::nextPreloadNode()
{
    for (int s = qMax(0, m_preloadSeries); s < m_seriesLists.size(); ++s) {
        const QList<ZeDicomDirNode*>* series = m_seriesLists.at(s);
        for (int p = s == m_preloadSeries ? qMax(0, m_preloadNode) : 0; p < series->size(); ++p) {
            ZeDicomDirNode* node = series->at(p);
            if ((node->image() && !node->localCopyPath().isEmpty()) || m_passedOver.contains(node) ||
                m_unreadable.contains(node))
                continue;
            m_currentFrame = node->frameNumber();
            // The cursor moves one step on, to the first node of the next
            // series after the last one, and back to the start after the last series.
            m_preloadSeries = s;
            m_preloadNode = p + 1;
            if (m_preloadNode >= series->size()) {
                m_preloadNode = 0;
                m_preloadSeries = s + 1 < m_seriesLists.size() ? s + 1 : 0;
            }
            return node;
        }
    }
    return nullptr;
}

bool ZeCacheHandler::copyToTemp(ZeDicomDirNode* node)
{
    stopPreloadTimer();
    m_busy = true;
    const bool done = m_copier->copyToTemp(node);
    m_busy = false;
    if (!m_preload)
        startPreloadTimer();
    return done;
}
