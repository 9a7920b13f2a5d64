#include "platform/ui/NameTypedIconProvider.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QPixmap>
#include <QSet>
#include <QTemporaryDir>

namespace {

// A theme that knows the plain text and C++ source icons and nothing else,
// and counts what it is asked.
class TCountingProvider : public TNameTypedIconProvider
{
public:
    mutable QMap<QString, int> Asks;

protected:
    QIcon ThemeIcon(const QString& name) const override
    {
        ++Asks[name];
        if (name != u"text-plain" && name != u"text-x-c++src")
            return QIcon();
        if (!m_known.contains(name)) {
            QPixmap pixmap(16, 16);
            pixmap.fill(name == u"text-plain" ? Qt::white : Qt::blue);
            m_known.insert(name, QIcon(pixmap));
        }
        return m_known.value(name);
    }

private:
    mutable QMap<QString, QIcon> m_known;
};

void Touch(const QString& fileName)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

// A large folder asks the icon theme once for each type of file in it (twice
// when the type's own icon is missing and its generic one is tried), not once
// for each file: a miss can cost the theme thousands of file checks.
TEST(NameTypedIconProvider, AsksTheThemeOncePerTypeAndGivesEachTypeItsIcon)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList suffixes{".txt", ".cpp", ".png", ""};
    constexpr int kEach = 250;
    for (int i = 0; i < kEach; ++i)
        for (const QString& suffix : suffixes)
            Touch(dir.filePath(QStringLiteral("f%1%2").arg(i).arg(suffix)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("f0.cpp")), dir.filePath(QStringLiteral("link.cpp"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("sub")), dir.filePath(QStringLiteral("sublink"))));

    TCountingProvider provider;
    QMap<QString, QSet<qint64>> iconsBySuffix;
    for (int pass = 0; pass < 2; ++pass)
        for (const QFileInfo& info : QDir(dir.path()).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            iconsBySuffix[info.isFile() ? info.suffix() : info.fileName()] << provider.icon(info).cacheKey();

    const QMimeDatabase types;
    const auto mimeOf = [&](const char* name) { return types.mimeTypeForFile(QString::fromLatin1(name), QMimeDatabase::MatchExtension); };
    QMap<QString, int> expected;
    for (const char* name : {"a.txt", "a.cpp", "a.png", "a"}) {
        const QMimeType mime = mimeOf(name);
        ++expected[mime.iconName()];
        if (mime.iconName() != u"text-plain" && mime.iconName() != u"text-x-c++src")
            ++expected[mime.genericIconName()];
    }
    EXPECT_EQ(provider.Asks, expected);

    // One icon per type, the theme's where it has one; a link to a file has
    // its target's type, and folders (a link to one too) have a folder's icon.
    for (const char* suffix : {"txt", "cpp", "png", ""})
        EXPECT_EQ(iconsBySuffix[suffix].size(), 1) << suffix;
    EXPECT_NE(iconsBySuffix["txt"], iconsBySuffix["cpp"]);
    EXPECT_EQ(provider.icon(QFileInfo(dir.filePath("f1.txt"))).pixmap(16).toImage().pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(provider.icon(QFileInfo(dir.filePath("f1.cpp"))).pixmap(16).toImage().pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(provider.icon(QFileInfo(dir.filePath("link.cpp"))).cacheKey(), *iconsBySuffix["cpp"].begin());
    EXPECT_NE(iconsBySuffix["sub"], iconsBySuffix["png"]);
    EXPECT_NE(iconsBySuffix["sub"], iconsBySuffix[""]);
    EXPECT_FALSE(provider.icon(QFileInfo(dir.filePath("sub"))).isNull());
    EXPECT_EQ(provider.type(QFileInfo(dir.filePath("f1.cpp"))), mimeOf("a.cpp").comment());

    // Another icon theme gives other icons: it is asked again.
    const QString theme = QIcon::themeName();
    QIcon::setThemeName(theme + QStringLiteral("-other"));
    provider.icon(QFileInfo(dir.filePath("f1.txt")));
    QIcon::setThemeName(theme);
    EXPECT_EQ(provider.Asks.value(mimeOf("a.txt").iconName()), 2);
}
