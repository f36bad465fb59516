/*
 * Joins the editor's parts into one window: it creates the document, the view, the status bar and
 * the command registry, and builds the menus and the toolbar from the registry's actions. A
 * triggered command goes from its handler to the document, the view or the application; once
 * something has changed, updateStates() runs the enabling rules again. The document calls back
 * through the functions near the end for questions, titles, view updates and the undo state. app_
 * may be null, so it is tested before use. Opening sets the batch mode before RebuildToolbar(),
 * which chooses the buttons by it.
 */
#include "velmora/ui/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "platform/message_box.h"
#include "velmora/doc/string_table.h"
#include "velmora/ui/action_registry.h"
#include "velmora/ui/command_ids.h"
#include "velmora/ui/drawn_icons.h"
#include "velmora/ui/file_dialogs.h"
#include "velmora/ui/plakora_handoff.h"
#include "velmora/ui/status_bar_with_progress.h"
#include "velmora/ui/ui_strings.h"
#include "velmora/ui/velmora_app.h"
#include "velmora/ui/velmora_view.h"

namespace velmora {

namespace {

// WM_UNDO_STATE, posted to the main window by the document.
constexpr int kWmUndoState = 1126;
// Qt leaves the numbers from QEvent::User up to programs, so the message number is added to that
// base to keep clear of Qt's own events.
const QEvent::Type kUndoStateEvent = static_cast<QEvent::Type>(QEvent::User + kWmUndoState);

// Carries the flag from postUndoState() to event(). The event queue deletes it after delivery, so
// it must be created with new.
class UndoStateEvent : public QEvent {
public:
    explicit UndoStateEvent(bool undo) : QEvent(kUndoStateEvent), undoPicture(undo) {}
    bool undoPicture;
};

platform::MessageIcon toPlatform(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return platform::MessageIcon::Information;
    // Questions share the information picture; what makes them questions is the Yes and No buttons
    // that askYesNo() asks for.
    case MessageIcon::Question: return platform::MessageIcon::Information;
    case MessageIcon::Warning: return platform::MessageIcon::Warning;
    case MessageIcon::Error: return platform::MessageIcon::Error;
    }
    return platform::MessageIcon::None;
}

// The style's standard picture stands in when the theme lacks the name, so a command still gets an
// icon on a system without that theme icon.
QIcon themed(QWidget* w, const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QString::fromLatin1(name), w->style()->standardIcon(fallback));
}

} // namespace

// The order matters. The status bar exists before the view that is given it, and the document
// before the view that shows it. The actions come before the menus that list them, and the menus
// before the toolbar, because RebuildToolbar() hangs rotateMenu_ and cropMenu_ on two of its
// buttons. The enabling rules read doc_ and view_, so updateStates() may run only when both are
// there.
CMainFrame::CMainFrame(CVelmoraApp* app, QWidget* parent)
    : QMainWindow(parent), app_(app), doc_(std::make_unique<CVelmoraDoc>(this)) {
    setObjectName(QStringLiteral("velmoraMainFrame"));
    setWindowTitle(QStringLiteral("Velmora"));
    statusBar_ = new CStatusBarWithProgress(this);
    setStatusBar(statusBar_);
    view_ = new CVelmoraView(doc_.get(), this);
    view_->setStatusBar(statusBar_);
    // The view asks through this function whenever it needs the list, so a later change of mode is
    // seen without telling the view. The pointer refers to the application's own list; null means
    // that no batch is open.
    view_->setBatchSource([this]() -> const std::vector<std::string>* {
        return app_ && app_->batchMode() ? &app_->fileList() : nullptr;
    });
    setCentralWidget(view_);
    actions_ = new ActionRegistry(this);
    createActions();
    createMenus();
    toolbar_ = new QToolBar(tr("Toolbar"), this);
    toolbar_->setObjectName(QStringLiteral("c59392"));
    toolbar_->setIconSize(QSize(32, 32));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setMovable(false);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    RebuildToolbar();
    // The rules depend on the view's zoom and on the document's image and undo state, so they are
    // run again after each of these signals.
    connect(view_, &CVelmoraView::operationFinished, this, [this] { actions_->updateStates(); });
    connect(view_, &CVelmoraView::zoomChanged, this, [this] { actions_->updateStates(); });
    connect(view_, &CVelmoraView::cropModeChanged, this, [this] { actions_->updateStates(); });
    actions_->updateStates();
    view_->setFocus();
}

// The document goes with this class's members, while the view, a child widget, is deleted later by
// the base class. So the view is told to close first, and the document is cut off from the window
// before either goes.
CMainFrame::~CMainFrame() {
    view_->SetClosing();
    doc_->SetWindows(nullptr);
}

// Each entry gives the command's data, then its handler, then its enabling rule if it has one. The
// image rules ask only whether there is an image, not whether an operation is running; the file
// commands and Undo therefore ask that themselves when triggered.
void CMainFrame::createActions() {
    ActionRegistry& r = *actions_;
    auto hasImage = [this] { return doc_->HasImage(); };
    auto idle = [this] { return doc_->HasImage(); };
    using K = QKeySequence;
    r.add({kCmdNew,
           tr("&New\tCtrl+N"),
           tr("Create a new document"),
           {},
           {K(Qt::CTRL | Qt::Key_N)},
           themed(this, "document-new", QStyle::SP_FileIcon)},
          [this] {
              // The busy test comes first, so that nobody is asked about saving while an operation
              // is still at work on the image. The list and the batch mode are cleared before
              // RebuildToolbar(), which would otherwise keep the Previous and Next buttons.
              if (guardBusy() && doc_->SaveModified()) {
                  doc_->OnNewDocument();
                  if (app_) {
                      app_->fileList().clear();
                      app_->setBatchMode(false);
                  }
                  RebuildToolbar();
                  view_->OnUpdate(kHintFullLayout);
                  actions_->updateStates();
              }
          });
    r.add({kCmdOpen,
           tr("&Open...\tCtrl+O"),
           tr("Open an existing document"),
           tr("Open"),
           {K(Qt::CTRL | Qt::Key_O)},
           themed(this, "document-open", QStyle::SP_DialogOpenButton)},
          [this] { OnFileOpen(); });
    r.add(
        {kCmdSave,
         tr("&Save\tCtrl+S"),
         tr("Save the active document"),
         tr("Save"),
         {K(Qt::CTRL | Qt::Key_S)},
         themed(this, "document-save", QStyle::SP_DialogSaveButton)},
        [this] {
            // Only a successful save reaches the recent files. The path is read afterwards, which
            // matters for Save As below, where the document may have taken a new one.
            if (guardBusy() && doc_->Save() && app_) {
                app_->AddRecentFile(doc_->GetPathName());
                UpdateRecentMenu();
            }
        },
        hasImage);
    r.add(
        {kCmdSaveAs,
         tr("Save &As..."),
         tr("Save the active document with a new name"),
         tr("Save As"),
         {K(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
         themed(this, "document-save-as", QStyle::SP_DialogSaveButton)},
        [this] {
            if (guardBusy() && doc_->SaveAs() && app_) {
                app_->AddRecentFile(doc_->GetPathName());
                UpdateRecentMenu();
            }
        },
        hasImage);
    r.add(
        {kCmdPrint,
         tr("&Print...\tCtrl+P"),
         tr("Print the active document"),
         tr("Print"),
         {K(Qt::CTRL | Qt::Key_P)},
         themed(this, "document-print", QStyle::SP_FileIcon)},
        [this] {
            if (app_ && !view_->IsBusy()) {
                app_->Print(this);
            }
        },
        hasImage);
    r.add(
        {kCmdPrintPreview,
         tr("Print Pre&view"),
         tr("Show the page as it will be printed here"),
         tr("Print Preview"),
         {},
         themed(this, "document-print-preview", QStyle::SP_FileIcon)},
        [this] {
            if (app_ && !view_->IsBusy()) {
                app_->PrintPreview(this);
            }
        },
        hasImage);
    r.add({kCmdExit,
           tr("E&xit"),
           tr("Quit the application"),
           {},
           {K(Qt::CTRL | Qt::Key_Q)},
           themed(this, "application-exit", QStyle::SP_DialogCloseButton)},
          [this] { close(); });
    // The text, picture and tips are starting values: setUndoMenuText() and onUndoState() replace
    // them as the command switches between undo and redo.
    r.add(
        {kCmdUndo,
         UiString(kIdsUndoMenu),
         tr("Undo the last operation"),
         tr("Undo"),
         {K(Qt::CTRL | Qt::Key_Z), K(Qt::ALT | Qt::Key_Backspace)},
         themed(this, "edit-undo", QStyle::SP_ArrowBack)},
        [this] {
            if (guardBusy()) {
                doc_->ToggleUndo();
                actions_->updateStates();
            }
        },
        [this] { return doc_->CanUndo(); });
    // Qt tells the keypad's keys from the main ones by KeypadModifier, so each zoom command lists
    // both; with the first alone the keypad key would do nothing.
    r.add(
        {kCmdZoomIn,
         tr("Zoom &in\t+"),
         tr("Enlarge the view"),
         tr("Zoom in"),
         {K(Qt::Key_Plus), K(Qt::KeypadModifier | Qt::Key_Plus)},
         themed(this, "zoom-in", QStyle::SP_ArrowUp)},
        [this] { view_->ZoomIn(); }, [this] { return view_->CanZoomIn(); });
    r.add(
        {kCmdZoomOut,
         tr("Zoom &out\t-"),
         tr("Reduce the view"),
         tr("Zoom out"),
         {K(Qt::Key_Minus), K(Qt::KeypadModifier | Qt::Key_Minus)},
         themed(this, "zoom-out", QStyle::SP_ArrowDown)},
        [this] { view_->ZoomOut(); }, [this] { return view_->CanZoomOut(); });
    r.add(
        {kCmdActualPixels,
         tr("&Actual pixels\t/"),
         tr("Show the image at 100%"),
         tr("Actual pixels"),
         {K(Qt::Key_Slash), K(Qt::KeypadModifier | Qt::Key_Slash)},
         themed(this, "zoom-original", QStyle::SP_ArrowRight)},
        [this] { view_->ActualPixels(); }, hasImage);
    r.add(
        {kCmdBestFit,
         tr("&Best fit\t*"),
         tr("Fit the image to the window"),
         tr("Best fit"),
         {K(Qt::Key_Asterisk), K(Qt::KeypadModifier | Qt::Key_Asterisk)},
         themed(this, "zoom-fit-best", QStyle::SP_ArrowLeft)},
        [this] { view_->BestFit(); }, hasImage);
    r.add(
        {kCmdEnhanceColors,
         tr("&Enhance colors\tCtrl+E"),
         tr("Adjust brightness, contrast and gamma"),
         tr("Enhance colors"),
         {K(Qt::CTRL | Qt::Key_E)},
         ThemedOrDrawnIcon("color-management", DrawnIcon::EnhanceColors)},
        [this] { view_->EnhanceColors(); }, idle);
    r.add(
        {kCmdResize,
         tr("Re&size\tCtrl+I"),
         tr("Change the image size"),
         tr("Resize"),
         {K(Qt::CTRL | Qt::Key_I)},
         themed(this, "transform-scale", QStyle::SP_TitleBarMaxButton)},
        [this] { view_->Resize(); }, idle);
    r.add(
        {kCmdCrop,
         tr("C&rop\tCtrl+R"),
         tr("Crop the image: draw the area, then press Enter"),
         tr("Crop"),
         {K(Qt::CTRL | Qt::Key_R)},
         ThemedOrDrawnIcon("transform-crop", DrawnIcon::Crop)},
        [this] { view_->StartCrop(); }, idle);
    // The text is a starting value as well; it is chosen again by the image's shape each time a
    // menu with this command opens.
    r.add(
        {kCmdCropOtherOrientation,
         UiString(146),
         tr("Propose a crop to the other orientation"),
         {},
         {},
         {}},
        [this] { view_->CropOtherOrientation(); }, idle);
    // Does the same as the clockwise command below, but is the one the toolbar shows: a click
    // rotates at once, and the arrow beside it opens the other rotations.
    r.add(
        {kCmdRotateMenu,
         tr("Rotate"),
         tr("Rotate the image 90 degrees clockwise"),
         tr("Rotate"),
         {},
         themed(this, "object-rotate-right", QStyle::SP_BrowserReload)},
        [this] { view_->Rotate(90, false, false); }, idle);
    r.add(
        {kCmdRotate90,
         tr("Rotate 90&CW"),
         tr("Rotate the image 90 degrees clockwise"),
         {},
         {},
         themed(this, "object-rotate-right", QStyle::SP_BrowserReload)},
        [this] { view_->Rotate(90, false, false); }, idle);
    r.add(
        {kCmdRotate270,
         tr("Rotate 90CC&W"),
         tr("Rotate the image 90 degrees counter-clockwise"),
         {},
         {},
         themed(this, "object-rotate-left", QStyle::SP_BrowserReload)},
        [this] { view_->Rotate(270, false, false); }, idle);
    r.add(
        {kCmdRotate180, tr("R&otate 180"), tr("Rotate the image 180 degrees"), {}, {}, {}},
        [this] { view_->Rotate(180, false, false); }, idle);
    r.add(
        {kCmdCustomAngle, tr("Custom &angle..."), tr("Rotate the image by any angle"), {}, {}, {}},
        [this] { view_->CustomAngle(); }, idle);
    // The flips use Rotate() with an angle of 0: the second argument mirrors left to right, the
    // third top to bottom.
    r.add(
        {kCmdFlipHorizontal,
         tr("Flip &horizontal"),
         tr("Mirror the image left to right"),
         {},
         {},
         themed(this, "object-flip-horizontal", QStyle::SP_ArrowRight)},
        [this] { view_->Rotate(0, true, false); }, idle);
    r.add(
        {kCmdFlipVertical,
         tr("Flip &vertical"),
         tr("Mirror the image top to bottom"),
         {},
         {},
         themed(this, "object-flip-vertical", QStyle::SP_ArrowDown)},
        [this] { view_->Rotate(0, false, true); }, idle);
    r.add(
        {kCmdSharpen,
         tr("S&harpen\tCtrl+H"),
         tr("Sharpen or blur the image"),
         tr("Sharpen"),
         {K(Qt::CTRL | Qt::Key_H)},
         themed(this, "image-sharpen", QStyle::SP_DialogHelpButton)},
        [this] { view_->Sharpen(); }, idle);
    r.add(
        {kCmdRedEye,
         tr("Edit red e&yes\tCtrl+Y"),
         tr("Paint over red eyes"),
         tr("Red eyes"),
         {K(Qt::CTRL | Qt::Key_Y)},
         themed(this, "tools-check-spelling", QStyle::SP_DialogNoButton)},
        [this] { view_->RedEye(); }, idle);
    r.add(
        {kCmdPrevious,
         tr("&Previous image"),
         tr("Show the previous image of the batch"),
         tr("Previous"),
         {},
         themed(this, "go-previous", QStyle::SP_ArrowLeft)},
        [this] { OnPrevious(); }, [this] { return doc_->CanPrevious(); });
    r.add(
        {kCmdNext,
         tr("&Next image"),
         tr("Show the next image of the batch"),
         tr("Next"),
         {},
         themed(this, "go-next", QStyle::SP_ArrowRight)},
        [this] { OnNext(); }, [this] { return doc_->CanNext(); });
    r.add({kCmdHelpContents,
           tr("&Contents"),
           tr("Show the help"),
           {},
           {K(Qt::Key_F1)},
           themed(this, "help-contents", QStyle::SP_DialogHelpButton)},
          [this] {
              if (app_) {
                  app_->OpenHelp();
              }
          });
    r.add({kCmdAbout,
           tr("&About Velmora..."),
           tr("Show the program's version"),
           {},
           {},
           themed(this, "help-about", QStyle::SP_MessageBoxInformation)},
          [this] {
              if (app_) {
                  app_->ShowAbout(this);
              }
          });
    // Runs before createMenus(), so the menus' own actions and the recent files entries, made
    // later, are not gathered here.
    for (QAction* a : findChildren<QAction*>()) {
        addAction(a); // shortcuts work without the menus too
    }
}

// The menus hold the registry's actions themselves, not copies, so a changed text, picture or
// enabled state shows in the menu bar, the crop menu and the toolbar together.
void CMainFrame::createMenus() {
    auto a = [this](int id) { return actions_->action(id); };
    QMenu* file = menuBar()->addMenu(tr("&File"));
    for (int id : {kCmdNew, kCmdOpen, kCmdSave, kCmdSaveAs}) {
        file->addAction(a(id));
    }
    file->addSeparator();
    file->addAction(a(kCmdPrint));
    file->addAction(a(kCmdPrintPreview));
    file->addSeparator();
    // Filled by UpdateRecentMenu() at the end and again whenever a path is added.
    recentMenu_ = file->addMenu(tr("Recent &files"));
    file->addSeparator();
    file->addAction(a(kCmdExit));
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(a(kCmdUndo));
    QMenu* view = menuBar()->addMenu(tr("&View"));
    for (int id : {kCmdZoomIn, kCmdZoomOut, kCmdActualPixels, kCmdBestFit}) {
        view->addAction(a(id));
    }
    view->addSeparator();
    view->addAction(a(kCmdPrevious));
    view->addAction(a(kCmdNext));
    QMenu* image = menuBar()->addMenu(tr("&Image"));
    image->addAction(a(kCmdEnhanceColors));
    image->addAction(a(kCmdResize));
    image->addAction(a(kCmdCrop));
    image->addAction(a(kCmdCropOtherOrientation));
    rotateMenu_ = image->addMenu(tr("&Rotate"));
    for (int id : {kCmdRotate90, kCmdRotate270, kCmdRotate180, kCmdCustomAngle}) {
        rotateMenu_->addAction(a(id));
    }
    rotateMenu_->addSeparator();
    rotateMenu_->addAction(a(kCmdFlipHorizontal));
    rotateMenu_->addAction(a(kCmdFlipVertical));
    image->addAction(a(kCmdSharpen));
    image->addAction(a(kCmdRedEye));
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(a(kCmdHelpContents));
    help->addAction(a(kCmdAbout));
    // Not part of the menu bar: it opens from the arrow of the toolbar's crop button.
    cropMenu_ = new QMenu(tr("Crop"), this);
    cropMenu_->addAction(a(kCmdCrop));
    cropMenu_->addAction(a(kCmdCropOtherOrientation));
    // The other orientation's text follows the image's shape.
    for (QMenu* m : {image, cropMenu_}) {
        connect(m, &QMenu::aboutToShow, this, [this] {
            const ImageView img = doc_->GetImage();
            // Without an image there is no shape to go by, so the last text stays.
            if (img.bits) {
                actions_->action(kCmdCropOtherOrientation)
                    ->setText(UiString(
                        OtherOrientationTextId(img.header->biWidth, img.header->biHeight)));
            }
            actions_->updateStates();
        });
    }
    // rotateMenu_ is connected by itself because the toolbar opens it without the Image menu. Help
    // is left out, as its two commands have no rule to run.
    for (QMenu* m : {file, edit, view, rotateMenu_}) {
        connect(m, &QMenu::aboutToShow, actions_, &ActionRegistry::updateStates);
    }
    UpdateRecentMenu();
}

void CMainFrame::UpdateRecentMenu() {
    // Deletes the entries made by the last call, which belong to this menu; the whole list is then
    // built anew.
    recentMenu_->clear();
    if (!app_) {
        recentMenu_->setEnabled(false);
        return;
    }
    const QStringList files = app_->RecentFiles();
    int i = 0;
    for (const QString& f : files) {
        // The first file reads "&1 path" and is named a57616, the second "&2 path" and a57617. The
        // path is filled in last, so that a %1 or %2 within it is not taken for a place marker.
        QAction* act = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(f));
        act->setObjectName(QStringLiteral("a%1").arg(kCmdRecentFile1 + i));
        // f is captured by value, since the list it comes from is gone by the time an entry is
        // chosen.
        connect(act, &QAction::triggered, this, [this, f] {
            if (guardBusy() && doc_->SaveModified()) {
                OpenFile(f.toStdString());
            }
        });
        ++i;
    }
    recentMenu_->setEnabled(!files.isEmpty());
}

// Runs when the window is built and whenever the batch mode may have changed. clear() takes the
// actions off the bar, but they live on in the registry and can be added again. In batch mode the
// row starts with Previous and Next and has no Open button.
void CMainFrame::RebuildToolbar() {
    toolbar_->clear();
    const bool batch = app_ && app_->batchMode();
    std::vector<int> ids;
    if (batch) {
        ids = {kCmdPrevious, kCmdNext,          kCmdSave,   kCmdUndo,       kCmdZoomIn,
               kCmdZoomOut,  kCmdEnhanceColors, kCmdResize, kCmdRotateMenu, kCmdCrop,
               kCmdSharpen,  kCmdRedEye,        kCmdPrint};
    } else {
        ids = {kCmdOpen,   kCmdSave,       kCmdUndo, kCmdZoomIn,  kCmdZoomOut, kCmdEnhanceColors,
               kCmdResize, kCmdRotateMenu, kCmdCrop, kCmdSharpen, kCmdRedEye,  kCmdPrint};
    }
    for (int id : ids) {
        QAction* act = actions_->action(id);
        toolbar_->addAction(act);
        if (id == kCmdRotateMenu || id == kCmdCrop) {
            // The button exists only once the action has been added, and each rebuild makes a new
            // one, so the menu has to be attached every time.
            if (auto* button = qobject_cast<QToolButton*>(toolbar_->widgetForAction(act))) {
                button->setMenu(id == kCmdRotateMenu ? rotateMenu_ : cropMenu_);
                button->setPopupMode(QToolButton::MenuButtonPopup);
            }
        }
        if (id == kCmdUndo || id == kCmdZoomOut || id == kCmdRedEye) {
            toolbar_->addSeparator();
        }
    }
    // Puts the remembered undo or redo look back on the command and, through onUndoState(), runs
    // the rules for the new row.
    onUndoState(undoPicture_);
}

// ------------------------------------------------------------ commands

bool CMainFrame::guardBusy() { return !view_->IsBusy(); }

// Opens one file outside any batch. The recent files entry asks guardBusy() and SaveModified()
// before it calls this. The toolbar, the view and the states are renewed after a failure too,
// because the batch mode has been ended either way.
bool CMainFrame::OpenFile(const std::string& path) {
    if (app_) {
        app_->fileList().clear();
        app_->setBatchMode(false);
    }
    const bool ok = doc_->OpenDocument(path);
    if (ok && app_) {
        app_->AddRecentFile(path);
        UpdateRecentMenu();
    }
    if (!ok) {
        reportUnreadable(path);
    }
    RebuildToolbar();
    view_->OnInitialUpdate();
    actions_->updateStates();
    return ok;
}

void CMainFrame::OnFileOpen() {
    if (!guardBusy()) {
        return;
    }
    const std::vector<std::string> paths = AskOpenFiles(this);
    if (paths.empty()) {
        return;
    }
    if (app_) {
        app_->fileList() = paths;
        // One path gives an ordinary document, two or more a batch with Previous and Next.
        app_->setBatchMode(paths.size() > 1);
    }
    if (!doc_->OpenPaths(paths)) {
        // A failure with an image still present means the old document was kept. With no image
        // left, the file could not be read; that is reported, and the code goes on so that the
        // window shows the empty document.
        if (doc_->HasImage()) {
            return; // the changes could not be saved: nothing was opened
        }
        reportUnreadable(paths.front());
    }
    // A batch leaves the recent files as they are.
    if (paths.size() == 1 && app_) {
        app_->AddRecentFile(paths[0]);
        UpdateRecentMenu();
    }
    RebuildToolbar();
    view_->OnInitialUpdate();
    view_->OnUpdate(kHintFullLayout);
    actions_->updateStates();
}

void CMainFrame::OnPrevious() {
    if (guardBusy() && doc_->CanPrevious()) {
        // Remembered so that afterStep() can tell whether the step took place.
        const int before = doc_->listIndex();
        doc_->Previous();
        afterStep(before);
    }
}

void CMainFrame::OnNext() {
    if (guardBusy() && doc_->CanNext()) {
        const int before = doc_->listIndex();
        doc_->Next();
        afterStep(before);
    }
}

void CMainFrame::afterStep(int before) {
    // An unchanged index means that the document did not move, so there is nothing to report.
    // Going from 2 to 3 and having no image means that entry 3 could not be read, and its path is
    // named. The view and the states are renewed in each case.
    if (doc_->listIndex() != before && !doc_->HasImage()) {
        reportUnreadable(doc_->imageList()[static_cast<size_t>(doc_->listIndex())]);
    }
    view_->OnInitialUpdate();
    view_->OnUpdate(kHintFullLayout);
    actions_->updateStates();
}

void CMainFrame::reportUnreadable(const std::string& path) {
    // The text is put together here and is not in the string table, hence 0 where the other
    // messages pass their string number.
    platform::showMessage(0, "The image could not be read:\n" + path, platform::MessageIcon::Error);
}

namespace {
// PlaceWindow() reads from this section what closeEvent() writes; the key names in both must stay
// the same.
const QString kWindowSection = QStringLiteral("Window");
} // namespace

// Restores the saved place if enough of it is visible on some screen, and otherwise centres the
// window.
void CMainFrame::PlaceWindow() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    if (app_) {
        const platform::Profile& p = app_->profile();
        // Missing entries read as 0, so at the first start the width fails the test below and the
        // window is centred.
        const QRect saved(p.getInt(kWindowSection, QStringLiteral("x"), 0),
                          p.getInt(kWindowSection, QStringLiteral("y"), 0),
                          p.getInt(kWindowSection, QStringLiteral("width"), 0),
                          p.getInt(kWindowSection, QStringLiteral("height"), 0));
        // A place on a screen that has gone, or a tiny size, is not kept.
        for (const QScreen* s : QGuiApplication::screens()) {
            const QRect free = s->availableGeometry();
            // At least 100 by 100 pixels must lie in the screen's free area. On a free area 1920
            // wide starting at 0, a window saved at x 1850 shows only 70 and is refused there.
            if (saved.width() >= 300 && saved.height() >= 200 &&
                free.intersected(saved).width() >= 100 && free.intersected(saved).height() >= 100) {
                // Set before the maximized state, so that leaving that state brings the window
                // back to this place. The size is cut to the free area in case the screen is now
                // smaller.
                setGeometry(QRect(saved.topLeft(), saved.size().boundedTo(free.size())));
                if (p.getInt(kWindowSection, QStringLiteral("maximized"), 0) != 0) {
                    setWindowState(windowState() | Qt::WindowMaximized);
                }
                return;
            }
        }
    }
    // The cut size serves only to find the corner: for a window larger than the screen it gives
    // the free area's own corner, where centring the full size would put the title bar outside.
    // The window's size is not changed.
    QRect place(QPoint(), size().boundedTo(screen->availableGeometry().size()));
    place.moveCenter(screen->availableGeometry().center());
    move(place.topLeft());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A running operation stops at its next column and is waited for, then
    // unsaved changes are offered for saving.
    if (view_->operationRunning()) {
        view_->SetClosing();
    }
    // Asked before the place is written, because a refusal keeps the window open and nothing
    // should be recorded then.
    if (!doc_->SaveModified()) {
        event->ignore();
        return;
    }
    view_->SetClosing();
    if (app_) {
        // The window's place for the next start (its normal place when maximized).
        platform::Profile& p = app_->profile();
        const QRect g = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
        p.writeInt(kWindowSection, QStringLiteral("x"), g.x());
        p.writeInt(kWindowSection, QStringLiteral("y"), g.y());
        p.writeInt(kWindowSection, QStringLiteral("width"), g.width());
        p.writeInt(kWindowSection, QStringLiteral("height"), g.height());
        p.writeInt(kWindowSection, QStringLiteral("maximized"), isMaximized() ? 1 : 0);
    }
    event->accept();
}

// ------------------------------------------------------------ the document's windows

bool CMainFrame::askYesNo(int stringId, MessageIcon icon) {
    // Only kAnswerYes counts as consent; whatever else the box returns is taken as No.
    return platform::showMessage(stringId, UiString(stringId).toStdString(), toPlatform(icon),
                                 platform::MessageButtons::YesNo) == platform::kAnswerYes;
}

void CMainFrame::showMessage(int stringId, MessageIcon icon) {
    platform::showMessage(stringId, UiString(stringId).toStdString(), toPlatform(icon));
}

bool CMainFrame::askSavePath(const std::string& proposed, std::string& chosen) {
    return AskSaveFile(this, proposed, chosen);
}

// Changes the menu text alone. The toolbar caption is the icon text, which onUndoState() sets
// separately.
void CMainFrame::setUndoMenuText(int stringId) {
    actions_->action(kCmdUndo)->setText(UiString(stringId));
}

// Returns at once; the change reaches onUndoState() through event() when the event loop next
// delivers it, so the document never waits for the window to update. The queue owns the event.
void CMainFrame::postUndoState(bool undoPicture) {
    QCoreApplication::postEvent(this, new UndoStateEvent(undoPicture));
}

bool CMainFrame::event(QEvent* e) {
    // The type is tested before the cast, which is valid for this event alone. Everything else
    // must go on to QMainWindow, or the window would stop painting and handling input.
    if (e->type() == kUndoStateEvent) {
        onUndoState(static_cast<UndoStateEvent*>(e)->undoPicture);
        return true;
    }
    return QMainWindow::event(e);
}

void CMainFrame::onUndoState(bool undoPicture) {
    // Kept for RebuildToolbar(), which applies the same state again.
    undoPicture_ = undoPicture;
    QAction* undo = actions_->action(kCmdUndo);
    undo->setIcon(undoPicture ? themed(this, "edit-undo", QStyle::SP_ArrowBack)
                              : themed(this, "edit-redo", QStyle::SP_ArrowForward));
    const QString tip = UiString(undoPicture ? kIdsUndoTip : kIdsRedoTip);
    // The table's text holds the prompt, a line break and the tip: "Undo the change\nUndo" gives
    // the status bar the first part and the tooltip and caption the second. The tooltip is cut to
    // 80 characters, the caption is not.
    undo->setToolTip(tip.section(QLatin1Char('\n'), 1).left(80));
    undo->setIconText(tip.section(QLatin1Char('\n'), 1));
    undo->setStatusTip(tip.section(QLatin1Char('\n'), 0, 0));
    actions_->updateStates();
    emit undoStateChanged(undoPicture);
}

// There is a single view; the states follow it because a change in the document can alter what the
// rules answer.
void CMainFrame::updateAllViews(int hint) {
    view_->OnUpdate(hint);
    actions_->updateStates();
}

void CMainFrame::setTitle(const std::string& title) {
    // "a.jpg" gives "a.jpg - Velmora"; an empty title gives the program's name alone.
    setWindowTitle(title.empty() ? QStringLiteral("Velmora")
                                 : QString::fromStdString(title) + QStringLiteral(" - Velmora"));
}

void CMainFrame::imageSaved(const std::string&) {
    // A window number of 0 means that there is no window to tell, so nothing is posted. The saved
    // path is not passed on.
    if (app_ && app_->plakoraWindow() != 0) {
        PostImageSaved(app_->plakoraWindow());
    }
}

} // namespace velmora
