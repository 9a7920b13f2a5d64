#pragma once

// The projects and the procedure list as the commands and the main window
// reach them.

#include "core/dispatch/Services.h"
#include "tools/projects/ProjectClassU.h"

#include <QString>

#include <memory>
#include <vector>

class QWidget;
class TOvEventHandler;
class TProjectGUIClass;
class TBrnCustomMemo;

// The open projects and the project tree behind IProjectAccess.
class TProjectAccess : public IProjectAccess
{
public:
    explicit TProjectAccess(TOvEventHandler& dispatcher);
    ~TProjectAccess() override;

    int AddProject(const QString& fileName) override;
    bool LoadProject(int index) override;
    QObject* ProjectObject(int index) override;
    void CloseProject(const QString& fileName) override;
    QString SelectedProjectFile() override;
    QStringList ProjectFiles(const QString& fileName) override;
    void CloseAllProjects() override;
    int ProjectCount() const override;

    TProjectCollectionClass& Collection() { return m_collection; }
    // The tree, once the Projects panel was made.
    TProjectGUIClass* Gui() const { return m_gui.get(); }
    void SetGui(std::unique_ptr<TProjectGUIClass> gui);
    // The project of the tree's active node, or null.
    TProjectPtr ActiveProject() const;
    // The object a project is sent as (its "ProjectFileName" property names
    // its file).
    QObject* HandleOf(const TProjectPtr& project);
    static TProjectPtr ProjectOfHandle(QObject* handle);

private:
    TOvEventHandler& m_dispatcher;
    TProjectCollectionClass m_collection;
    std::unique_ptr<TProjectGUIClass> m_gui;
    std::vector<std::unique_ptr<QObject>> m_handles;
};

std::unique_ptr<IProjectAccess> NewProjectAccess(TOvEventHandler& dispatcher);

#include "core/constants/BrnConstU.h"

// The procedure-block marks of a document: one entry per line, 1-based, as
// many as the document's paragraphs + 10,001; a line without a mark holds an
// entry with BlockFirst -1.
std::vector<TLineProcData> NoBlockMarks(size_t count);
inline bool IsBlockMark(const TLineProcData& mark)
{
    return mark.BlockFirst >= 0;
}
// Sets the marks of one parse result's position text ("<name>%L1:C1#L2:C2%").
// A position below 1 or past the list marks nothing. Throws
// std::invalid_argument when a number is not one.
void SetBlockMarks(std::vector<TLineProcData>& marks, const QString& parseResult);

// The procedure list greys out after the document changed.
void MarkProcedureBarStale(QWidget* window);
