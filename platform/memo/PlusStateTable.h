#pragma once
// The interned nesting stacks of a highlighter engine.
//
// A stack is a chain of nodes, each a frame on top of its parent's stack, and
// every distinct (parent, frame) pair exists once, so a stack is one 32-bit
// id: pushing costs a hash lookup and two stacks are equal exactly when their
// ids are. Paragraphs store the id of the stack at their start; whether a
// re-scan after an edit may stop is then an integer compare.
//
// Id 0 is "not known" (the paragraph slot's empty value) and never a node;
// id 1 is the empty stack. Ids stay valid until Clear().

#include "platform/memo/PlusHighlightTypes.h"

#include <unordered_map>
#include <vector>

class TPlusStateTable
{
public:
    static constexpr quint32 kUnknown = 0;
    static constexpr quint32 kRoot = 1;

    TPlusStateTable();

    // The stack parent with frame on top. The frame's Options decide whether
    // it counts as a fold level.
    quint32 Push(quint32 parent, const TPlusFrame& frame);

    bool IsNode(quint32 id) const { return id >= kRoot && id < m_nodes.size(); }
    quint32 Parent(quint32 id) const { return m_nodes[id].Parent; }
    // The top frame; the root's is an empty frame of kind 0.
    const TPlusFrame& Top(quint32 id) const { return m_nodes[id].Frame; }
    int Depth(quint32 id) const { return m_nodes[id].Depth; }
    // Collapsible frames in the stack.
    int FoldDepth(quint32 id) const { return m_nodes[id].FoldDepth; }
    // The frame at level (1 the outermost .. Depth(id)).
    const TPlusFrame& FrameAt(quint32 id, int level) const;

    qsizetype Size() const { return qsizetype(m_nodes.size()); }
    // Forgets every stack but the empty one; ids handed out before are void.
    void Clear();

private:
    struct TNode {
        quint32 Parent = 0;
        quint8 Depth = 0;
        quint8 FoldDepth = 0;
        TPlusFrame Frame;
    };
    struct TKey {
        quint32 Parent;
        TPlusFrame Frame;
        friend bool operator==(const TKey&, const TKey&) = default;
    };
    struct THash {
        size_t operator()(const TKey& key) const;
    };

    std::vector<TNode> m_nodes;
    std::unordered_map<TKey, quint32, THash> m_index;
};
