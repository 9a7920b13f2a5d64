#pragma once

#include "platform/memo/PlusDocument.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

// Blocks of a few units and paragraphs, so that small fixtures cross block
// boundaries, split and join blocks the way a large document does.
inline TBlockLimits TinyBlocks()
{
    TBlockLimits limits;
    limits.TargetUnits = 8;
    limits.TargetPars = 3;
    limits.MaxUnits = 16;
    limits.MaxPars = 5;
    limits.MinUnits = 3;
    limits.MinPars = 2;
    return limits;
}

inline QStringList Pars(const TPlusDocument& document)
{
    QStringList list;
    for (qsizetype p = 0; p < document.ParagraphCount(); ++p)
        list.append(document.Paragraph(p));
    return list;
}

inline std::ostream& operator<<(std::ostream& out, const TPlusPos& pos)
{
    return out << "(" << pos.Par << "," << pos.Col << ")";
}

#include "support/QtPrinters.h"
