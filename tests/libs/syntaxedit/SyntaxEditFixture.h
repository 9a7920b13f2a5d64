#pragma once

// A temporary data folder with the shipped definitions of two classes, and a
// back channel that records what the form sends to the program.

#include "libs/syntaxedit/SyntaxEditModel.h"

#include "support/TempFolders.h"

#include <QDir>
#include <QFile>

class TRecordingBackChannel : public ISyntaxBackChannel
{
public:
    struct TCall
    {
        QString Xml;
        QString Triggers;
    };
    explicit TRecordingBackChannel(std::vector<TCall>& calls) : m_calls(calls) {}
    void ApplySyntaxChanges(const QString& syntaxXml, const QString& ccTriggers) override
    {
        m_calls.push_back({syntaxXml, ccTriggers});
    }

private:
    std::vector<TCall>& m_calls;
};

class SyntaxEditFolders : public TempFoldersTest
{
protected:
    SyntaxEditFolders()
    {
        QDir().mkpath(Folders().DataDir() + QStringLiteral("SyntaxDocs"));
        for (const char* name : {"PAS_Syntax.xml", "JS_Syntax.xml"})
            QFile::copy(QStringLiteral(OV_SOURCE_DIR "/data/SyntaxDocs/") + QString::fromLatin1(name),
                        SyntaxFile(QString::fromLatin1(name)));
    }

    QString SyntaxFile(const QString& name) const { return Folders().DataDir() + QStringLiteral("SyntaxDocs/") + name; }

public:
    static QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
protected:
    // The class file's text as the program hands it over.
    QString ClassXml(const QString& name) const
    {
        return QString::fromUtf8(LoadSyntaxDoc(SyntaxFile(name)).Document()->Xml());
    }
};
