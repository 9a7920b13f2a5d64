#pragma once
// The progress window of search in files and the program's wait window: a
// small window that stays on top, with a title, a text, a gauge and a Cancel
// button (or a clock while something cannot be cancelled).
//
// Cancelling never closes the window: it only sets Cancelled and says so
// through CancelRequested, and whoever runs the work decides when the window
// goes. Keys act on their release, and only when they were pressed here, so
// that the key that started the work does not cancel it as it comes up.

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// Border styles, numbered as the callers pass them.
enum TCancelDlgBorder : int {
    cbNone = 0,
    cbSingle = 1,
    cbSizeable = 2,
    cbDialog = 3,
    cbToolWindow = 4,
    cbSizeToolWin = 5,
};

class TCancelDlg : public QDialog
{
    Q_OBJECT

public:
    // The limits of the window's outer size, and the room its frame was laid
    // out with (client 174 x 88 inside 182 x 122). Qt sizes the client, so
    // the limits are applied to it less that room: the same window whatever
    // the window manager draws around it. A font that needs more room than
    // the limits allow gets it: the texts are never cut.
    static constexpr int kMinHeight = 120;
    static constexpr int kMaxHeight = 122;
    static constexpr int kMinWidth = 182;
    static constexpr int kFrameWidth = 8;
    static constexpr int kFrameHeight = 34;
    static constexpr int kClientWidth = 174;
    static constexpr int kClientHeight = 88;

    explicit TCancelDlg(QWidget* parent = nullptr);
    ~TCancelDlg() override;

    QLabel* Label1 = nullptr;
    QLabel* TxtLabel = nullptr;
    QProgressBar* ParseGauge = nullptr;
    QLabel* ClockImage = nullptr;
    QPushButton* CancelBtn = nullptr;

    QString SearchText;
    bool Cancelled = false;
    // The window the box opens centred on, and stays centred on as its texts
    // widen it; the screen when there is none (or it is not shown).
    QPointer<QWidget> CentreOn;

    // Caption "Searching: " + SearchText, Label1 the file-name part of
    // fileText with hintText as its tooltip, TxtLabel foundText. extraText is
    // not shown.
    void ShowProgress(const QString& fileText, const QString& hintText, const QString& foundText,
                      const QString& extraText);

    // Sets Cancelled and emits CancelRequested.
    void CancelBtnClick();

    // The keys that cancel (on their release): Return, Enter, Escape and
    // Space. Other keys typed while the window is up are not its own.
    static bool IsCancelKey(int key);

    int BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int style);

    // The outer size the limits speak of: the client plus the frame's room.
    int OuterWidth() const { return width() + kFrameWidth; }
    int OuterHeight() const { return height() + kFrameHeight; }
    // Asks for an outer height; the limits have the last word.
    void SetOuterHeight(int outerHeight);

    void SetGaugeRange(int min, int max);

    // The gauge's colour for its current position: it changes at 70 % and at
    // 90 % of its range.
    QColor GaugeColor() const;
    static QColor GaugeColorFor(int percent);

signals:
    void CancelRequested();

public slots:
    // Esc (and a window manager's close) cancels; it never closes by itself.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The room the rows need at the current font and texts, and the title.
    QSize RowsNeed() const;
    // The client width that shows the title whole on its title bar.
    int TitleNeed() const;
    void ApplyLimits();
    void UpdateGaugeColor();

    int m_borderStyle = cbSizeable;
    QSet<int> m_pressedHere; // cancel keys pressed while this window had them
    bool m_placed = false;
    QPoint m_centre; // where the box was placed, its frame's centre
};

// The one shared window of the program: the wait window and the publishing
// of search results. Null while there is none.
extern QPointer<TCancelDlg> CancelDlg;

// The shared window, made when there is none.
TCancelDlg& EnsureCancelDlg();

// Sets the shared window up and shows it.
void ShowProgressDialog(const QString& caption, const QString& title, int borderStyle, bool cancelEnabled, int max,
                        int min, bool gaugeVisible, const QString& text);

// The wait window: the shared window with the message, a clock and no
// Cancel button, painted before the long step begins. The message also goes
// to WaitStatusHook, with its line breaks as blanks; CloseWaitMessage hands
// it an empty text.
void ShowWaitMessage(const QString& caption, const QString& message);
void CloseWaitMessage();

// Set by the application: shows a text in the status bar.
extern std::function<void(const QString&)> WaitStatusHook;
