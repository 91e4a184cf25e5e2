/*
 * Declares a widget that owns its frame, text box and button as children and reports a search
 * through one signal. The accessors hand out the children themselves, which stay owned by the bar.
 */
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class SearchBox;

// The search field: an orange frame around a text box and a magnifier button.
class SearchBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *ButtonPicture = ":/res/seach-1.png";
    static constexpr const char *FramePicture = ":/res/khung-seach.png";

    explicit SearchBar(QWidget *parent = nullptr);

    void setSearchEnabled(bool on);
    SearchBox *searchBox() const { return m_box; }
    QPushButton *searchButton() const { return m_button; }
    QLabel *frameLabel() const { return m_frame; }

signals:
    // Carries the text as typed, untrimmed; not emitted for an empty box or the placeholder.
    void searchEvent(const QString &text);

public slots:
    void searchClicked();

protected:
    void keyPressEvent(QKeyEvent *ev) override;
    void resizeEvent(QResizeEvent *ev) override;

private:
    QLabel *m_frame = nullptr;
    SearchBox *m_box = nullptr;
    QPushButton *m_button = nullptr;
};
