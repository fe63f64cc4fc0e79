#pragma once

// The appearance controls: the sidebar's "Appearance" button, its popup panel, and the block of choices that the
// panel and the Settings screen's General tab both show (skin swatches, light and dark, the icon switch).
//
// The controls own no appearance data: they draw from `SkinStore::shared()` and every choice hands the store's
// current preference, read at the moment of the click with one field replaced, to `SkinStore::update`, which
// ignores an unchanged preference and otherwise saves and applies it. So the popup and the Settings tab always
// agree, and a choice made in one shows in the other.

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include "Appearance/Skins.h"

namespace mossbridge {

// One swatch: the skin's accent for the appearance in effect in a 30 circle, a ring when chosen, the name below.
class SkinDot : public QAbstractButton {
    Q_OBJECT

public:
    SkinDot(Skin skin, QWidget* parent = nullptr);
    Skin skin() const { return skin_; }
    bool chosen() const;
    QColor swatchColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Skin skin_;
};

// Three segments, "Follow system", "Light" and "Dark"; the selected one sits on the surface colour. It takes the
// focus with Tab, and Left and Right move the choice.
class LightDarkChooser : public QWidget {
    Q_OBJECT

public:
    explicit LightDarkChooser(QWidget* parent = nullptr);
    AppearanceMode selection() const { return selection_; }
    void setSelection(AppearanceMode mode);
    // The segment rectangle of a mode, in this widget's coordinates.
    QRect segmentRect(AppearanceMode mode) const;
    static QString segmentText(AppearanceMode mode);
    QSize sizeHint() const override;

signals:
    void chosen(mossbridge::AppearanceMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppearanceMode selection_ = AppearanceMode::dark;
};

// A small on/off switch.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {26, 15}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The block of choices, filled from the shared skin store and redrawn when its preference changes.
class AppearanceChoices : public QWidget {
    Q_OBJECT

public:
    explicit AppearanceChoices(QWidget* parent = nullptr);
    SkinDot* dot(Skin skin) const;
    LightDarkChooser* chooser() const { return chooser_; }
    ToggleSwitch* iconSwitch() const { return iconSwitch_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    std::vector<SkinDot*> dots_;
    LightDarkChooser* chooser_;
    ToggleSwitch* iconSwitch_;
};

// The popup's content: the title, the choices and the pointer to Settings; 300 wide.
class AppearancePanel : public QWidget {
    Q_OBJECT

public:
    explicit AppearancePanel(QWidget* parent = nullptr);
    AppearanceChoices* choices() const { return choices_; }

private:
    AppearanceChoices* choices_;
};

// The sidebar's button: symbol, "Appearance", the accent dot; opens the panel beside the sidebar.
class AppearanceButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit AppearanceButton(QWidget* parent = nullptr);
    bool isOpen() const { return !popup_.isNull() && popup_->isVisible(); }
    bool isHovered() const { return hovered_; }
    // The background's opacity: 0.18 while open or hovered, else 0.12.
    qreal backgroundOpacity() const { return isOpen() || hovered_ ? 0.18 : 0.12; }
    QFrame* popup() const { return popup_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggle();
    bool hovered_ = false;
    QPointer<QFrame> popup_;
};

}  // namespace mossbridge
