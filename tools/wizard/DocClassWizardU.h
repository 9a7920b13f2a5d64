#pragma once

// The "Syntax Class Wizard": a user document class from a name, its member
// patterns ("*.cpp, *.h") and an optional syntax file; and the removal of a
// user class again. The class name becomes file names and INI sections, so
// the wizard takes only names the store can hold.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLineEdit;
class QPushButton;
class TFileExtManager;
class TFileHandler;

// The desktop's file associations of the members' extensions, each given
// with its dot (".cpp"), as the member patterns hold them.
class IFileAssociations
{
public:
    virtual ~IFileAssociations() = default;
    // False, with what failed in error, when the extension could not be
    // associated (nothing of it is then kept).
    virtual bool RegisterFileType(const QString& /*extension*/, QString& /*error*/) { return true; }
    virtual void UnregisterFileType(const QString& /*extension*/) {}
};
// The associations in use: the program sets its own while it runs; one that
// does nothing stands in when none is set (a tool run on its own).
IFileAssociations& FileAssociations();
void SetFileAssociations(IFileAssociations* associations);

// The extensions the program supports on its own; a class of that name is
// refused.
const QStringList& WizardExtensionTable();

// The wizard's checks of its input, in order: the message to show, or empty
// when the class can be added. members receives the member patterns.
QString CheckDocClassInput(const QString& nameText, const QString& membersText, const QStringList& userClasses,
                           QStringList* members = nullptr);

class TDocClassWizard : public QDialog
{
    Q_OBJECT

public:
    TDocClassWizard(TFileHandler& store, TFileExtManager& types, QWidget* parent = nullptr);

    QLineEdit* DocClassNameEdit;
    QLineEdit* DocClassMembersEdit;
    QLineEdit* PathEdit;
    QPushButton* PathFileBtn;
    QPushButton* OkBtn;
    QPushButton* CanceltBtn;

    // What the program does around a change: the syntax menu filled again
    // (227), a removed class's files deleted (71), the class's item taken off
    // the syntax drop-down, the main window redrawn.
    std::function<void()> FillSyntaxMenu;
    std::function<void(const QString& className)> RemoveClassFiles;
    std::function<void(const QString& className)> RemoveSyntaxMenuItem;
    std::function<void()> Redraw;

    // Adds the class; false (and the reason shown) when the store refused it.
    bool AddDocClass(const QString& className, const QString& members);
    // Removes a user class; any other name is left alone.
    void RemoveDocClass(const QString& className);

    void OkBtnClick();
    void PathFileBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Warn(const QString& text);

    TFileHandler& m_store;
    TFileExtManager& m_types;
};
