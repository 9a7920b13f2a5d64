/*
 * Keeps nesting stacks as linked nodes in one vector: Push finds an existing pair of parent and
 * frame through the hash index or appends a node, whose vector index becomes the id.
 */
#include "platform/memo/PlusStateTable.h"

namespace {

inline void Mix(size_t& seed, size_t value)
{
    seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

} // namespace

size_t TPlusStateTable::THash::operator()(const TKey& key) const
{
    const TPlusFrame& f = key.Frame;
    size_t seed = key.Parent;
    Mix(seed, size_t(unsigned(f.Entry)));
    Mix(seed, size_t(unsigned(f.Kind)));
    Mix(seed, size_t(unsigned(f.Context)));
    Mix(seed, size_t(f.Info.Style) | size_t(f.Info.AltFont) << 8 | size_t(f.StartMark) << 16 |
                  size_t(f.EndMark) << 24 | size_t(f.Options) << 32);
    // The casts through unsigned hold a colour of -1 to 32 bits; sign-extended, the foreground
    // would overwrite the background's half.
    Mix(seed, size_t(unsigned(f.Info.Background)) << 32 | unsigned(f.Info.Foreground));
    Mix(seed, size_t(unsigned(f.Info.Cursor)));
    return seed;
}

TPlusStateTable::TPlusStateTable()
{
    Clear();
}

void TPlusStateTable::Clear()
{
    // Slots 0 and 1 are the unknown id and the root, so the first stack pushed gets id 2 and depth
    // 1.
    m_nodes.assign(2, TNode{});
    m_index.clear();
}

quint32 TPlusStateTable::Push(quint32 parent, const TPlusFrame& frame)
{
    const TKey key{parent, frame};
    const auto found = m_index.find(key);
    if (found != m_index.end())
        return found->second;
    const TNode& below = m_nodes[parent];
    TNode node;
    node.Parent = parent;
    node.Depth = quint8(below.Depth + 1);
    node.FoldDepth = quint8(below.FoldDepth + ((frame.Options & ssoCollapsible) ? 1 : 0));
    node.Frame = frame;
    const quint32 id = quint32(m_nodes.size());
    m_nodes.push_back(node);
    m_index.emplace(key, id);
    return id;
}

const TPlusFrame& TPlusStateTable::FrameAt(quint32 id, int level) const
{
    // With a stack of depth 3, level 1 climbs two parents.
    while (m_nodes[id].Depth > level && id > kRoot)
        id = m_nodes[id].Parent;
    return m_nodes[id].Frame;
}
