/*
 * Puts a highlighting manager behind the interface that commands work with; it holds only a
 * reference, so the manager must outlive the adapter.
 */
#pragma once

#include "core/dispatch/Services.h"

class TBrnMemoHilitManager;

// The dispatcher's view of the program's highlighting manager.
class TBrnHighlightingAdapter : public IHighlightingManager
{
public:
    explicit TBrnHighlightingAdapter(TBrnMemoHilitManager& manager) : m_manager(manager) {}

    void ReplaceSyntaxDoc(const QString& className, const TXMLSyntaxDoc& doc) override;
    void SetMemoHighlight(IEditorAccess& editor) override;
    void RemoveMemoHighlight(IEditorAccess& editor, bool reapply) override;

private:
    TBrnMemoHilitManager& m_manager;
};
