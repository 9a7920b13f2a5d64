/*
 * Runs a small probe program under different environments and checks what it reports about itself:
 * the tunables it sees, its process name and how much of its memory lies on huge pages. RunProbe
 * starts it and parses its output; the test goes through a table of environments and compares the
 * huge page figure only where the kernel setting lets it differ.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace {

struct TProbeResult {
    QString Tunables;
    long HugeKb = -1;
    QString Name;
};

TProbeResult RunProbe(const QStringList& environment)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables are cleared first, so that a setting of the shell running the tests cannot
    // decide a row.
    env.remove(QStringLiteral("GLIBC_TUNABLES"));
    env.remove(QStringLiteral("ORVANTA_NO_LARGE_PAGES"));
    // Only the first "=" splits: "GLIBC_TUNABLES=glibc.malloc.hugetlb=0" gives the name
    // GLIBC_TUNABLES and the value "glibc.malloc.hugetlb=0".
    for (const QString& pair : environment)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(OV_LARGE_PAGES_PROBE), {});
    EXPECT_TRUE(probe.waitForFinished(10000));
    const QString output = QString::fromLocal8Bit(probe.readAllStandardOutput());
    TProbeResult result;
    result.Tunables = QRegularExpression(QStringLiteral("tunables=(.*)\n")).match(output).captured(1);
    result.HugeKb = QRegularExpression(QStringLiteral("hugekb=(\\d+)")).match(output).captured(1).toLong();
    result.Name = QRegularExpression(QStringLiteral("name=(.*)\n")).match(output).captured(1);
    return result;
}

// The kernel puts brackets round the mode in force, as in "always [madvise] never". A file that
// cannot be opened counts as no.
bool HugePagesOnRequest()
{
    QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return mode.open(QIODevice::ReadOnly) && mode.readAll().contains("[madvise]");
}

TEST(LargePagesTest, RestartPutsLargeBlocksOnHugePagesAndGivesTheUsersTunablesBack)
{
    struct TRow {
        QStringList Environment;
        QString SeenTunables;
        bool Huge;
    };
    const TRow rows[] = {
        {{}, QStringLiteral("<unset>"), true},
        {{QStringLiteral("GLIBC_TUNABLES=glibc.malloc.perturb=0")}, QStringLiteral("glibc.malloc.perturb=0"), true},
        {{QStringLiteral("ORVANTA_NO_LARGE_PAGES=1")}, QStringLiteral("<unset>"), false},
        // The user's own choice is kept as it is.
        {{QStringLiteral("GLIBC_TUNABLES=glibc.malloc.hugetlb=0")}, QStringLiteral("glibc.malloc.hugetlb=0"), false},
    };
    const bool onRequest = HugePagesOnRequest();
    for (const TRow& row : rows) {
        const TProbeResult result = RunProbe(row.Environment);
        const std::string label = row.Environment.join(u' ').toStdString();
        EXPECT_EQ(result.Tunables, row.SeenTunables) << label;
        // Restarted or not, process lists show the program's own name (the
        // kernel keeps 15 characters of it).
        EXPECT_EQ(result.Name, QStringLiteral("large_pages_probe").left(15)) << label;
        // Only where the kernel gives huge pages on request does the restart
        // change anything to see.
        if (onRequest) {
            EXPECT_EQ(result.HugeKb > 0, row.Huge) << label << " " << result.HugeKb;
        }
    }
}

} // namespace
