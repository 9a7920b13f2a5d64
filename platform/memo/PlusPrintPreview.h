#pragma once
// The print preview: the pages of a printer's layout as the printer will
// print them. It shows at once: the text is laid out in parts while it shows
// (the page count grows until the whole text is laid out), and a page is
// painted only while it is in view, from where the layout started its lines,
// so that it shows the lines a print prints and holds little more than a
// number for each page and each line that wraps. Its tool bar
// fits the pages to the width or the window, zooms, turns the paper, goes
// to the first, previous, next or last page or to a page by its number,
// shows one page or two side by side, sets the page up and prints.

#include <QDialog>
#include <QPageLayout>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class TPlusPrinter;
class TPlusPreviewView;

class TPlusPrintPreview : public QDialog
{
    Q_OBJECT

public:
    // Shows printer's layout of its memo for device (which a print from the
    // preview prints on); both outlive the dialog.
    TPlusPrintPreview(TPlusPrinter& printer, QPrinter& device, QWidget* parent = nullptr);
    ~TPlusPrintPreview() override;

    // The pages laid out so far, and whether that is all of them.
    int PageCount() const;
    bool LayoutComplete() const;
    // The page in the middle of the view (0-based), and going to a page.
    int CurrentPage() const;
    void SetCurrentPage(int page);
    // 1 shows the paper at its size on the screen.
    qreal ZoomFactor() const;
    void SetZoomFactor(qreal zoom);
    void FitToWidth();
    void FitInView();
    // Two pages side by side, or one.
    void SetFacingPages(bool facing);
    void SetOrientation(QPageLayout::Orientation orientation);
    // Asks where and how to print (the print dialog), prints every page or
    // the range asked for, and closes; false when nothing was printed, which
    // it says unless the print was stopped.
    bool Print();
    // Asks in place of the print dialog when set; true to print.
    std::function<bool(QPrinter& device)> OnChoosePrinter;

    // How long a part of the layout runs before the window's events do; a
    // number of lines instead, when set.
    static constexpr int kPartMs = 25;
    int PartLines = 0;

signals:
    // A page was painted on the screen.
    void PagePainted(int page);

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class TPlusPreviewView;
    class TTextWatch;

    // Lays the text out anew for the device's page as it is now, and shows
    // the page shown before once it is laid out again.
    void Restart();
    // Lays out the next part of the text.
    void LayOutPart();
    void PageSetup();
    void ShowPageNumber();
    void ShowZoom();

    TPlusPrinter& m_printer;
    QPrinter& m_device;
    TPlusPreviewView* m_view = nullptr;
    std::unique_ptr<TTextWatch> m_watch;
    QTimer m_parts;
    bool m_begun = false;
    bool m_printing = false;
    int m_wantedPage = -1;
    QLineEdit* m_pageNumber = nullptr;
    QLabel* m_pageCount = nullptr;
    QLabel* m_progress = nullptr;
    QComboBox* m_zoom = nullptr;
    QAction* m_fitWidth = nullptr;
    QAction* m_fitPage = nullptr;
    QAction* m_portrait = nullptr;
    QAction* m_landscape = nullptr;
    QAction* m_single = nullptr;
    QAction* m_facing = nullptr;
};
