/*
 * Shows the print settings in a dialog and hands the user's choice back. The constructor builds
 * the widgets and connects them, then fill loads the settings; the defaults button runs fill again
 * with other values. Nothing reaches settings_ until accept gathers the widgets into a
 * PreferencesChoice and acceptPreferences agrees to it. The border text has a unit of its own,
 * kept in shownUnit_, which has to change together with the text.
 */
#include "plakora/dialogs/preferences_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "plakora/dialogs/up_down_control.h"

namespace plakora {

namespace {

// Returns the pointer with its own type, so the call can wrap a new expression; id 1087 gives the
// object name "c1087".
template <typename T>
T* named(T* widget, int id) {
    widget->setObjectName(QStringLiteral("c%1").arg(id));
    return widget;
}

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// Clamping keeps the cast within the three units: -1, the index of a combo box with no selection,
// becomes 0.
Unit unitAt(int index) { return static_cast<Unit>(std::clamp(index, 0, 2)); }

} // namespace

CPreferencesDlg::CPreferencesDlg(PrintSettings& settings, const PrinterMetrics& metrics,
                                 int imagesInJob, uint64_t memoryBudget, QWidget* parent)
    : QDialog(parent), settings_(settings), metrics_(metrics), imagesInJob_(imagesInJob),
      memoryBudget_(memoryBudget) {
    setObjectName(QStringLiteral("d139"));
    setWindowTitle(tr("Preferences"));

    // Auto arranger.
    auto* arranger = new QGroupBox(tr("Auto arranger"), this);
    allowRotation_ = named(new QCheckBox(tr("Allow rotation"), arranger), 1087);
    optimizeSize_ = named(new QCheckBox(tr("Optimize size"), arranger), 1086);
    currentPageOnly_ =
        named(new QCheckBox(tr("Arrange images only on current page"), arranger), 1048);
    useAutoArranger_ =
        named(new QCheckBox(tr("Run auto arranging after first step "), arranger), 1054);
    auto* borderLabel = new QLabel(tr("Border size"), arranger);
    border_ = named(new QLineEdit(arranger), 1037);
    // A numeric edit: digits and the decimal point only.
    border_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), border_));
    borderLabel->setBuddy(border_);
    borderUnit_ = named(new QComboBox(arranger), 1038);
    // These entries are turned into a Unit by position, so their order must match the values of
    // Unit.
    borderUnit_->addItems({tr("cm"), tr("inches"), tr("points")});

    auto* arrangerLayout = new QGridLayout(arranger);
    arrangerLayout->addWidget(allowRotation_, 0, 0, 1, 3);
    arrangerLayout->addWidget(optimizeSize_, 1, 0, 1, 3);
    arrangerLayout->addWidget(currentPageOnly_, 2, 0, 1, 3);
    arrangerLayout->addWidget(useAutoArranger_, 3, 0, 1, 3);
    arrangerLayout->addWidget(borderLabel, 4, 0);
    arrangerLayout->addWidget(border_, 4, 1);
    arrangerLayout->addWidget(borderUnit_, 4, 2);

    // Images per page.
    useDefaultImagesPerPage_ = named(new QCheckBox(tr("Set "), this), 1055);
    imagesPerPage_ = named(new QLineEdit(this), 1030);
    // The pattern lets through empty text, a lone minus and numbers of any length; accept passes
    // on whatever was typed.
    imagesPerPage_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]*")), imagesPerPage_));
    imagesPerPage_->setMaximumWidth(
        imagesPerPage_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    imagesSpin_ = named(new UpDownControl(imagesPerPage_, 1, 100, this), 1056);
    auto* perPageRow = new QHBoxLayout;
    perPageRow->setSpacing(2);
    perPageRow->addWidget(useDefaultImagesPerPage_);
    perPageRow->addWidget(imagesPerPage_);
    perPageRow->addWidget(imagesSpin_);
    perPageRow->addSpacing(4);
    perPageRow->addWidget(new QLabel(tr("images per page by default"), this));
    perPageRow->addStretch();

    // Quality settings.
    auto* quality = new QGroupBox(tr("Quality settings"), this);
    qualityLabel_ = named(new QLabel(quality), 1040);
    quality_ = named(new QSlider(Qt::Horizontal, quality), 1036);
    quality_->setRange(0, 100);
    quality_->setPageStep(10);
    quality_->setSingleStep(1);
    bufferLabel_ = named(new QLabel(quality), 1039);
    auto* resizeLabel = new QLabel(tr("Resize type"), quality);
    resizeType_ = named(new QComboBox(quality), 1029);
    resizeType_->addItems(
        {tr("Nearest neighbour"), tr("Linear interpolation"), tr("Predictional")});
    resizeLabel->setBuddy(resizeType_);
    auto* qualityLayout = new QGridLayout(quality);
    qualityLayout->addWidget(qualityLabel_, 0, 0, 1, 2);
    qualityLayout->addWidget(quality_, 1, 0, 1, 2);
    qualityLayout->addWidget(new QLabel(tr("Resize buffer size"), quality), 2, 0);
    qualityLayout->addWidget(bufferLabel_, 2, 1);
    qualityLayout->addWidget(resizeLabel, 3, 0);
    qualityLayout->addWidget(resizeType_, 3, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("c1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("c2"));
    auto* defaults = named(new QPushButton(tr("Use default values"), this), 1024);
    // Otherwise this button would become the default one while it has the focus, and Enter would
    // reset the fields instead of confirming.
    defaults->setAutoDefault(false);
    // A button with the reset role triggers neither accepted nor rejected, so the dialog stays
    // open after the defaults are loaded.
    buttons->addButton(defaults, QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPreferencesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(defaults, &QPushButton::clicked, this, &CPreferencesDlg::useDefaults);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(arranger);
    layout->addLayout(perPageRow);
    layout->addWidget(quality);
    layout->addWidget(buttons);

    // Each call puts its second widget right after its first, so the calls must run along the
    // chain from start to end.
    setTabOrder(allowRotation_, optimizeSize_);
    setTabOrder(optimizeSize_, currentPageOnly_);
    setTabOrder(currentPageOnly_, useAutoArranger_);
    setTabOrder(useAutoArranger_, border_);
    setTabOrder(border_, borderUnit_);
    setTabOrder(borderUnit_, useDefaultImagesPerPage_);
    setTabOrder(useDefaultImagesPerPage_, imagesPerPage_);
    setTabOrder(imagesPerPage_, quality_);
    setTabOrder(quality_, resizeType_);

    connect(useDefaultImagesPerPage_, &QCheckBox::toggled, this,
            &CPreferencesDlg::updateImagesPerPage);
    connect(quality_, &QSlider::valueChanged, this, &CPreferencesDlg::updateLabels);
    // The border keeps its length when its unit changes: the text is
    // rewritten in the new unit.
    connect(borderUnit_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const double dots =
            typedBorderDots(border_->text().toStdString(), unitAt(shownUnit_), metrics_);
        // Must come after the conversion above, which reads the text in the old unit. Going from
        // inches to cm, "1" is first turned into the dots of one inch and then shown as its length
        // in cm; with the new index set too early it would be read as 1 cm.
        shownUnit_ = index;
        border_->setText(fromStd(showBorder(dots, unitAt(index), metrics_)));
    });

    // Comes last because fill uses all the widgets made above.
    fill(settings_);
}

// Loads the widgets without touching settings_, so Cancel still drops everything, even after the
// defaults were loaded. A flag counts as on only when it is exactly 1. Numbers out of range are
// pulled in for display: a resize type of 5 selects entry 2, a quality of 140 shows as 100.
void CPreferencesDlg::fill(const PrintSettings& from) {
    allowRotation_->setChecked(from.allowRotation == 1);
    optimizeSize_->setChecked(from.optimizeSize == 1);
    currentPageOnly_->setChecked(from.currentPageOnly == 1);
    useAutoArranger_->setChecked(from.useAutoArranger == 1);
    useDefaultImagesPerPage_->setChecked(from.useDefaultImagesPerPage == 1);
    resizeType_->setCurrentIndex(std::clamp(from.resizeType, 0, 2));
    const Unit unit = unitAt(from.borderUnit);
    {
        // Without the blocker the unit change would run the conversion on the text left from
        // before; here the unit, shownUnit_ and the text are all set from the same settings.
        const QSignalBlocker block(borderUnit_);
        borderUnit_->setCurrentIndex(static_cast<int>(unit));
    }
    shownUnit_ = static_cast<int>(unit);
    border_->setText(fromStd(showBorder(from.borderDots(metrics_), unit, metrics_)));
    imagesPerPage_->setText(QString::number(from.imagesPerPage));
    {
        const QSignalBlocker block(quality_);
        quality_->setValue(std::clamp(from.quality, 0, 100));
    }
    // Called directly because a check box that keeps its state sends no signal: on opening with
    // the option off, the edit would otherwise stay enabled.
    updateImagesPerPage();
    // The slider's signal was blocked above, so the labels are brought up to date here, with the
    // clamped value.
    updateLabels(quality_->value());
}

void CPreferencesDlg::useDefaults() { fill(PrintSettings::defaults()); }

// Only disables the edit and its spin control; the number stays in place and is still passed on by
// accept.
void CPreferencesDlg::updateImagesPerPage() {
    const bool on = useDefaultImagesPerPage_->isChecked();
    imagesPerPage_->setEnabled(on);
    imagesSpin_->setEnabled(on);
}

// The buffer text depends on the memory budget as well as on the slider, so both labels are
// rebuilt at each move.
void CPreferencesDlg::updateLabels(int quality) {
    qualityLabel_->setText(fromStd(qualityLabel(quality)));
    bufferLabel_->setText(fromStd(bufferLabel(quality, memoryBudget_)));
}

// Runs when OK is pressed. Both edits are handed over as plain text, so reading them as numbers is
// left to acceptPreferences.
void CPreferencesDlg::accept() {
    PreferencesChoice choice;
    choice.allowRotation = allowRotation_->isChecked();
    choice.optimizeSize = optimizeSize_->isChecked();
    choice.currentPageOnly = currentPageOnly_->isChecked();
    choice.useAutoArranger = useAutoArranger_->isChecked();
    choice.useDefaultImagesPerPage = useDefaultImagesPerPage_->isChecked();
    choice.resizeType = resizeType_->currentIndex();
    // This index equals shownUnit_, since fill and the unit handler set the two together; the
    // border text below is therefore in this unit.
    choice.borderUnit = borderUnit_->currentIndex();
    choice.borderText = border_->text().toStdString();
    choice.imagesPerPageText = imagesPerPage_->text().toStdString();
    choice.sliderPosition = quality_->value();
    // A refused border shows its message and keeps the dialog open.
    if (acceptPreferences(choice, metrics_, imagesInJob_, settings_)) {
        // The base class call is what closes the dialog with an accepted result.
        QDialog::accept();
    }
}

} // namespace plakora
