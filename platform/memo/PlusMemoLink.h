#pragma once
// A hold on a memo for the controls that stand beside it (gutter, fold bar,
// highlighter mouse hook), which the memo does not tell when it goes. The
// link keeps an anchor in the memo's document: the document lets go of its
// anchors as it goes, which is before the memo's QObject part (and so a
// QPointer) notices, so Memo() is nullptr as soon as the memo is no longer
// whole, even for a control destroyed as the memo's child.

#include "platform/memo/PlusAnchor.h"

#include <QPointer>

#include <memory>

class TCustomPlusMemo;

class TPlusMemoLink
{
public:
    TPlusMemoLink() = default;
    explicit TPlusMemoLink(TCustomPlusMemo* memo) { Set(memo); }

    void Set(TCustomPlusMemo* memo);
    TCustomPlusMemo* Memo() const { return m_memo && m_anchor && m_anchor->Document() ? m_memo.data() : nullptr; }
    explicit operator bool() const { return Memo() != nullptr; }
    TCustomPlusMemo* operator->() const { return Memo(); }
    // An anchor in the memo's document the owner may move as it likes
    // (nullptr without a memo).
    TPlusAnchor* Anchor() const { return Memo() ? m_anchor.get() : nullptr; }

private:
    QPointer<TCustomPlusMemo> m_memo;
    std::unique_ptr<TPlusAnchor> m_anchor;
};
