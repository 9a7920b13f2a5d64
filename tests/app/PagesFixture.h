#pragma once

#include "DispatcherFixture.h"

#include "app/pages/FakePageServices.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "app/pages/TabSetHandlerU.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "editor/BrnMemo.h"
#include "editor/SyntaxObjectCache.h"

#include <QStackedWidget>

// The page collection, the tab strip and its page container on a dispatcher
// whose commands the tests watch with spies, in a fresh config and data
// folder. The container is a window of 800 by 400 pixels, shown on the
// offscreen platform so that pages are laid out and editors take the focus.
class PagesTest : public DispatcherTest
{
protected:
    PagesTest()
    {
        Prefs.LoadFromRegistry();
        TDispatchServices services = Fakes.Services();
        services.Pages = &Pages;
        D = std::make_unique<TOvEventHandler>(services);
        Pages.SetDispatcher(D.get());
        Tabs.SetTabSet(&Bar);
        Container.resize(800, 400);
        Container.show();
        Container.activateWindow();
        QCoreApplication::processEvents();
    }

    ~PagesTest() override { SyntaxCache().Clear(); }

    // A new page of the kind with its tab, as the document commands make one.
    TPageManager* NewPage(int kind, const QString& caption = QStringLiteral("Document"))
    {
        Tabs.InsertTab(&Container, caption, kind);
        return Pages.PageViaTag(NewPageTag);
    }
    TEditorParentFrm* NewEditorPage(int kind = pkUnicode)
    {
        return qobject_cast<TEditorParentFrm*>(NewPage(kind));
    }

    // The tags of the tabs, read from the bar, in tab order.
    QList<int> BarTags() const
    {
        QList<int> tags;
        for (int i = 0; i < Bar.count(); ++i)
            tags << Bar.TabTag(i);
        return tags;
    }
    QList<int> ListTags() const
    {
        QList<int> tags;
        for (const QString& tag : Tabs.TaggedTabList())
            tags << tag.toInt();
        return tags;
    }
    QList<int> PageTags() const
    {
        QList<int> tags;
        for (int i = 0; i < Pages.Count(); ++i)
            tags << Pages.GetPageTagAt(i);
        return tags;
    }
    int CurrentTag() const { return Pages.CurrentPage() ? Pages.CurrentPage()->PageTag : -1; }

    TBrnMemoPrefs Prefs;
    TFakePageServices PageFakes;
    TPageCollectionManager Pages{PageFakes.Services()};
    QStackedWidget Container;
    TDocTabBar Bar;
    TTabSetHandler Tabs{Pages};
};

inline QWidget* Widget(TBrnCustomMemo* editor)
{
    return editor ? EditorWidget(*editor) : nullptr;
}
