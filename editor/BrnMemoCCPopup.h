#pragma once
// Code completion: the completion file of a document class and the popup
// list that offers its declarations below the caret.
//
// The completion file ("SyntaxDocs/<class>.cc" unless the class store names
// another) is plain text in the system code page, one declaration a line:
//
//   function Copy(S: string; Index, Count: Integer): string
//   class procedure Free
//   property Count: Integer
//   TStringList = class(TStrings)
//   Beep
//
// A leading kind word (constructor, destructor, procedure, function,
// property, or a type name starting with "t") picks the item's image and is
// not part of the name; "class" before it is dropped. The name is what
// stands before the first "(" (when that comes before the first ":" or
// ";"), else before the first ":" or ";". An empty line gives no item.
//
// One popup serves every editor. The editor that opens it binds it
// (ICodeCompletionPopup::Bind) and forwards its keys while it shows: typing
// narrows the list to the names starting with the word at the caret (in any
// letter case), Up and Down choose, Enter or Space puts the chosen name in
// place of the word, Esc or Ctrl+Space closes it.

#include "editor/EditorParts.h"

#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

class TCustomPlusMemo;

// The kinds of completion items; the number selects the item's image.
enum TCompletionKind : std::uint8_t {
    ckConstructor = 0,
    ckDestructor = 1,
    ckProcedure = 2,
    ckFunction = 3,
    ckProperty = 4,
    ckType = 5,
    ckWord = 6,
};

// One completion item.
struct TLineObject {
    QString Line; // the source line, trimmed
    QString Display; // the declaration with the name as "<B>name</B>"
    QString Name; // what is inserted
    std::uint8_t Kind = ckWord;
    QString Declaration; // the declaration as read (ends with ";")
    qsizetype NameAt = 0; // where the name stands in the declaration (-1 not found)

    friend bool operator==(const TLineObject&, const TLineObject&) = default;
};

// Reads one line of a completion file; nothing for an empty line.
std::optional<TLineObject> ParseCompletionLine(const QString& line);

// The lines of a completion file's bytes (CR LF, CR or LF end a line). The
// file is UTF-8 (a mark at its start is skipped); one that is not valid
// UTF-8 was written through the system code page and is read through it.
QStringList CompletionFileLines(const QByteArray& bytes);
// The bytes a completion file is written as: UTF-8 without a mark, so that
// every character of the list is kept.
QByteArray CompletionFileBytes(const QString& text);

// Creates an empty completion file (and its folder) unless the file exists.
// False with the reason when it could not be created.
bool CreateCompletionFile(const QString& fileName, QString& reason);

class TBrnMemoCCPopup;

using TCCPopupEvent = std::function<void(TBrnMemoCCPopup* sender)>;
using TCCFileMissingEvent =
    std::function<void(TBrnMemoCCPopup* sender, const QString& className, const QString& fileName)>;

class TBrnMemoCCPopup : public QWidget, public ICodeCompletionPopup
{
public:
    TBrnMemoCCPopup();
    // Keeps its size for the next run (CC_Width, CC_Height).
    ~TBrnMemoCCPopup() override;

    // --- ICodeCompletionPopup -------------------------------------------------
    void ShowCodeCompletion(const TCCShowRequest& request) override;
    void Hide() override { hide(); }
    bool IsShown() const override { return isVisible(); }
    TBrnCustomMemo* Editor() const override;
    void Bind(TBrnCustomMemo* editor) override;
    bool JustShown() const override { return m_justShown; }
    bool HasFocus() const override;
    // Starts the hide timer: the popup goes 100 ms later unless the user took
    // to it meanwhile.
    void RequestClose() override;
    void ScrollList(int lines) override;
    void KeyDown(TBrnCustomMemo* editor, std::uint16_t& key, TShiftState shift) override
    {
        OnCCKeyDownEvent(editor, key, shift);
    }
    void KeyUp(TBrnCustomMemo* editor, std::uint16_t& key, TShiftState shift) override
    {
        OnCCKeyUpEvent(editor, key, shift);
    }
    void SetVisibilityHandlers(std::function<void()> shown, std::function<void()> hidden) override;

    // --- The popup's own ------------------------------------------------------
    // The keys the bound editor forwards while the popup shows. Key 0: swallowed.
    void OnCCKeyDownEvent(TBrnCustomMemo* sender, std::uint16_t& key, TShiftState shift);
    void OnCCKeyUpEvent(TBrnCustomMemo* sender, std::uint16_t& key, TShiftState shift);
    // Puts the chosen name in place of the word before the caret.
    void InsertSelected();
    // Forgets which class the loaded lines belong to: the next show reads the
    // completion file again.
    void ClearItemsClass() { ItemsClass.clear(); }

    // The chosen item, nullptr when none.
    const TLineObject* SelectedNode() const;
    // The items the list shows, in order.
    const std::vector<TLineObject>& ShownItems() const { return m_shown; }

    QStringList Items; // the lines of the class ItemsClass
    QString ItemsClass;
    QListWidget* TreeView() const { return m_list; }
    int LastWidth = 0; // the size when the popup last hid (0 before)
    int LastHeight = 0;
    bool KeepOpen = false;
    bool PageScrolled = false;
    QTimer HideTimer;

    TCCPopupEvent OnPopupShow;
    TCCPopupEvent OnPopupHide;
    // The class's completion file does not exist; nothing is shown.
    TCCFileMissingEvent OnCCFileMissing;

    // The seven kind images, 16 x 16, by TCompletionKind.
    static QPixmap KindImage(int kind);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill(const QString& filter);
    void SelectRow(int row);
    void FocusEditor();
    void HideTimerFired();
    template <class... Args>
    void Fire(const std::function<void(Args...)>& event, const char* name, std::type_identity_t<Args>... args);

    QPointer<QListWidget> m_list;
    std::vector<TLineObject> m_shown;
    TBrnCustomMemo* m_editor = nullptr;
    QPointer<TCustomPlusMemo> m_editorMemo;
    bool m_justShown = false;
    bool m_everShown = false;
    bool m_sizing = false; // the popup sizes itself: not the user's resize
    std::function<void()> m_shownHandler;
    std::function<void()> m_hiddenHandler;
};

// The question when a class has no completion file: clears the popup's
// cached class, asks whether to create an empty file and, on yes, creates it
// and says so, or says why it could not. What the popup's OnCCFileMissing
// does unless the program binds another handler.
void CCMissingDocument(TBrnMemoCCPopup* popup, const QString& className, const QString& fileName);
