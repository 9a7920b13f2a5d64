#pragma once

// The text the replace and search-mark benchmarks work on: numbered lines of
// 52 characters, every twentieth holding "needle" (ORVANTA_BENCH_LINES lines,
// 2,000,000 unless told).

#include <QString>
#include <QtGlobal>

inline void MakeNeedleText(QString& text, qsizetype& hits)
{
    const qint64 lines =
        qEnvironmentVariableIsSet("ORVANTA_BENCH_LINES") ? qEnvironmentVariableIntValue("ORVANTA_BENCH_LINES") : 2000000;
    text.clear();
    hits = 0;
    text.reserve(lines * 52);
    for (qint64 i = 0; i < lines; ++i) {
        text += QStringLiteral("%1 ").arg(i, 8, 10, QLatin1Char('0'));
        if (i % 20 == 7) {
            text += QStringLiteral("lorem needle dolor sit amet consectetur ad\n");
            ++hits;
        } else {
            text += QStringLiteral("lorem ipsum dolor sit amet consectetur adi\n");
        }
    }
}
