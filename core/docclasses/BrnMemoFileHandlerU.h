#pragma once

#include "core/docclasses/DocClassStore.h"

// The reader of the document-class store that the editors, the highlighting
// manager and the file-type manager use.
class TBrnMemoFileHandler : public TDocClassStore
{
public:
    explicit TBrnMemoFileHandler(const QString& dataFolder = QString());
    ~TBrnMemoFileHandler() override;

    QString GetSyntaxDocFileName(const QString& className) const { return ClassFileName(className, TClassFileKind::SyntaxDoc); }
    QString GetCCDocFileName(const QString& className) const { return ClassFileName(className, TClassFileKind::CCDoc); }
    QString GetTemplateFileName(const QString& className) const { return ClassFileName(className, TClassFileKind::Template); }

    // Stores the class's syntax file: relative when inside the data folder,
    // else absolute. Nothing when either is blank.
    void SetSyntaxDocFileName(const QString& className, const QString& fileName) const;

    // The files of a new class: its syntax definition from the template, and
    // empty completion and template files where none exist. Nothing at all
    // without a template; EDocClassError when the template is damaged.
    void CreateClassFiles(const QString& className) const;

    // The "Trigers" comma text of the class's completion triggers.
    void GetCCTriggers(const QString& className, QStringList& list) const;
};

extern TBrnMemoFileHandler* MemoFileHandler;
