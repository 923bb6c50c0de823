#include "Screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTabBar>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "HostWindow.h"

namespace {

QWidget* TopLevel(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

QAbstractButton* Button(QWidget* in, const QString& text) {
    for (QAbstractButton* b : in->findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisible()) return b;
    return nullptr;
}

// Runs `step` once the event loop has painted what came before.
void Later(std::function<void()> step) {
    QTimer::singleShot(150, qApp, std::move(step));
}

bool Save(QWidget* w, const QString& path) {
    const bool ok = w->grab().save(path, "PNG");
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "cannot write",
                 path.toLocal8Bit().constData());
    return ok;
}

void Fail(const char* what) {
    std::fprintf(stderr, "quillmark: screenshots: %s\n", what);
    std::exit(1);  // a modal loop may be running: leave at once
}

QString Slug(QString text) {
    text.remove('&');
    return text.toLower().replace(' ', '-');
}

// The Save Scheme dialog (modal: taken from inside its loop), then the end.
void SaveSchemeDialog(const QString& dir, QWidget* main) {
    auto* save = main->findChild<QAbstractButton*>("qm147");
    if (!save) return Fail("no Save Scheme button");
    Later([dir, main] {
        QWidget* dialog = TopLevel("Save Scheme");
        if (!dialog) return Fail("the Save Scheme dialog did not open");
        Save(dialog, dir + "/save-scheme.png");
        if (QAbstractButton* cancel = Button(dialog, "Cancel")) cancel->click();
        Later([main] {
            main->close();
            Later([] { QCoreApplication::exit(0); });
        });
    });
    save->click();
}

}  // namespace

void TakeScreenshots(HostWindow& host, const QString& dir) {
    QDir().mkpath(dir);
    host.OpenSetup();
    Later([dir] {
        QWidget* main = TopLevel("Quillmark");
        if (!main) return Fail("the main dialog did not open");
        Save(main, dir + "/main-dialog.png");
        QAbstractButton* rules = Button(main, "&DFF Rules and Clearances...");
        if (!rules) return Fail("no rules button");
        // The sheet is modal: its pictures are taken from inside its loop.
        Later([dir, main] {
            QWidget* sheet = TopLevel("DFF Rules and Clearance");
            if (!sheet) return Fail("the rules sheet did not open");
            QTabBar* tabs = nullptr;
            for (QTabBar* bar : sheet->findChildren<QTabBar*>())
                if (bar->isVisible()) tabs = bar;
            if (!tabs || tabs->count() == 0) return Fail("the rules sheet has no tabs");
            // Shared, so each step can schedule the next one.
            auto page = std::make_shared<std::function<void(int)>>();
            *page = [=](int i) {
                if (i >= tabs->count()) {
                    // The Signal page of a larger sheet: the grid takes the room.
                    tabs->setCurrentIndex(0);
                    sheet->resize(sheet->width() + 360, sheet->height() + 240);
                    Later([=] {
                        Save(sheet, dir + "/rules-enlarged.png");
                        if (QAbstractButton* cancel = Button(sheet, "Cancel")) cancel->click();
                        Later([dir, main] { SaveSchemeDialog(dir, main); });
                    });
                    return;
                }
                tabs->setCurrentIndex(i);
                Later([=] {
                    Save(sheet, dir + QString("/rules-%1-%2.png").arg(i + 1).arg(Slug(tabs->tabText(i))));
                    (*page)(i + 1);
                });
            };
            (*page)(0);
        });
        rules->click();
    });
}
