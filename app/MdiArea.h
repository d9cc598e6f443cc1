#pragma once

#include <QMdiArea>
#include <QPixmap>

/** The frame's workspace: the application-workspace colour with the
 *  background picture centred on it; reports a double click on its empty
 *  background, both presses of it there. */
class MdiArea : public QMdiArea
{
    Q_OBJECT
public:
    explicit MdiArea(QWidget *parent = nullptr);

    void setImagem(const QPixmap &imagem);
    QPixmap imagem() const { return mImagem; }

signals:
    void fundoDuploClique();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    bool fundoEm(const QPoint &ponto) const;

    QPixmap mImagem;
    bool mPressaoNoFundo = false; ///< the last press anywhere was on the empty background
};
