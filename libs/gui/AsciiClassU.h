#pragma once

// The lookup table: a modeless window with the character codes 0-255 in
// eight pages, the virtual-key constants in five, the named HTML colours of
// the data folder's colour file, and a small character/code converter.

#include <QDialog>

class QComboBox;
class QFontComboBox;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QScrollArea;
class QWidget;

class TAsciiForm : public QDialog
{
    Q_OBJECT
public:
    // colorFile: the colour file to read; the data folder's when empty.
    explicit TAsciiForm(const QString& colorFile = QString(), QWidget* parent = nullptr);

    QTabWidget* PageControl() const { return m_pages; }
    QTableWidget* Grid(const char* name) const;
    QWidget* Control(const char* name) const;
    int CharPage() const { return m_charPage; }
    int VKPage() const { return m_vkPage; }

    // Fill one page: 1-5 the virtual-key page while that tab is active, else
    // the character page; 6-8 character pages only.
    void ShowPage(int page);

    void FirstBtnClick();
    void PreviousBtnClick();
    void NextBtnClick();
    void LastBtnClick();
    // Which controls the tab shows: page buttons, selectors, colour display.
    void ShowPageControls();
    void HTMLColorGridSelectCell(int row);
    void FontSelected(const QString& family);
    void SizeSelected(int size);

    // The converter's output for the edit's text: the code of a typed
    // character, or the character of a typed code (modulo 256), both through
    // the process code page.
    static QString ConvertAscii(const QString& text);

    // The window's size on a screen with that free area: the canvas whole
    // where it fits, else as much of it as fits, scrolled.
    QSize FittedSize(const QRect& room) const;
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildCharTab(QWidget* tab);
    void BuildVKTab(QWidget* tab);
    void BuildColorTab(QWidget* tab);
    void LoadColorFile(const QString& fileName);
    void ShowCharPage(int page);
    void ShowVKPage(int page);
    void SetCharGridsFont(const QFont& font);
    void SetCharGridsGeometry(int width, int left1, int left2);
    // The first page's grids, as wide as their descriptions need.
    void SetWideCharGridsGeometry() { SetCharGridsGeometry(m_wideWidth, m_wideLeft1, m_wideLeft2); }
    void FitGridsToTheirTexts();
    // The key grid's width and columns for the page shown.
    void SetVKGridGeometry();
    void SetSelectorsVisible(bool visible);
    void MoveCharPage(int from, int to);

    QScrollArea* m_scroller = nullptr;
    QWidget* m_canvas = nullptr; // holds every control, at its drawn place
    QTabWidget* m_pages = nullptr;
    QTableWidget* m_ascii1 = nullptr;
    QTableWidget* m_ascii2 = nullptr;
    QTableWidget* m_vk1 = nullptr;
    QTableWidget* m_vk2 = nullptr;
    QTableWidget* m_colors = nullptr;
    QFontComboBox* m_fontSelector = nullptr;
    QComboBox* m_sizeSelector = nullptr;
    QLineEdit* m_htmlColorEdit = nullptr;
    QLineEdit* m_tColorEdit = nullptr;
    QWidget* m_colorPanel = nullptr;
    QLineEdit* m_edit = nullptr;
    QLineEdit* m_output = nullptr;
    QList<QToolButton*> m_pageButtons;
    int m_charPage = 1;
    int m_vkPage = 1;
    struct TVKColumns
    {
        int Width, Key, Constant, Action;
    };
    TVKColumns m_vkColumns{}; // pages 1-4
    TVKColumns m_lastVKColumns{}; // page 5, beside the shift states
    int m_wideWidth = 288;
    int m_wideLeft1 = 14;
    int m_wideLeft2 = 323;
};

// The font the selectors start with: "Terminal" when installed, else the
// system's fixed-pitch family.
QString AsciiStartFontFamily();
