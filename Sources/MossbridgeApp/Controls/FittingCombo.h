#pragma once

// A pop-up whose chosen text is always drawn whole or visibly shortened, never cut off mid-letter.
//
// Qt draws a combo box's chosen text clipped at its edge. This one draws it whole while it fits and otherwise
// shortened in the middle with an ellipsis, its whole text then in the tooltip (a tooltip of the combo's own comes
// back once the text fits again; the tooltip follows the chosen item however it is set, signals blocked or not).
//
// A pop-up of fixed choices keeps its designed width as a least, and is as wide as its longest choice needs
// (`fitToItems`), so none of its own texts is ever shortened. A pop-up of names the household gives (accounts,
// categories) keeps the width its place gives it: a long name is shortened there rather than widen the window.

#include <utility>
#include <vector>

#include <QComboBox>

namespace mossbridge {

class FittingCombo : public QComboBox {
    Q_OBJECT

public:
    explicit FittingCombo(QWidget* parent = nullptr);

    // A width fixed at `designed` or, when an item needs more, at what the longest item needs; kept so as items
    // change.
    void fitToItems(int designed);

    // The width the combo needs to show `text` whole, in its own font and style.
    int widthFor(const QString& text) const;
    // The room the chosen text has at the combo's present size.
    int textRoom() const;
    // The text as drawn: whole, or shortened in the middle to the room it has.
    QString shownText() const;

    // One item of the household's records, by its key (the item's data) and the name it bears now.
    struct Named {
        QString name;
        QString key;
    };
    // Makes the items after the first `ownRows` (the pop-up's own choices) the records `named`, in their order: an
    // item whose record is still there keeps its row (renamed in place), the others go and new ones come in their
    // places, so that an open list stays open on its rows and the focus stays where it is. The chosen row is left to
    // the caller; signals of the choice are not sent.
    void syncItems(int ownRows, const std::vector<Named>& named);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();
    void updateTip();

    int designed_ = -1;
    QString ownTip_;
    QString shownTip_;
};

}  // namespace mossbridge
