#pragma once

#include <QObject>
#include <QPointF>

class QMouseEvent;

/** The rest of a double click whose first click closed what it landed on (a
 *  pick list, a drop-down, a dialog): the second press, the double click and
 *  the last release are eaten, so that they never reach the window or the
 *  cell that lay beneath. Judged by the events' own time and place, as the
 *  window system judges a double click; any other mouse press ends it. */
class CliqueConsumido : public QObject
{
public:
    /** Starts after the release that closed something. */
    static void apos(const QMouseEvent *soltura);
    /** The same, from that release's time stamp and place on the screen. */
    static void apos(quint64 instante, QPointF posicao);
    /** Starts after the press that closed something: its own release is
     *  eaten too, wherever it comes. */
    static void aposPressao(quint64 instante, QPointF posicao);
    /** From now on, for every dialog of the application: one that closes
     *  while a mouse press or release is delivered (the click that picked a
     *  row, pressed its button) leaves the rest of that click and of its
     *  double click to nobody. Installed once, by the frame. */
    static void vigiaDialogos();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CliqueConsumido(quint64 instante, QPointF posicao, bool esperaSoltura);

    quint64 mInstante;
    QPointF mPosicao;
    bool mEsperaSoltura;
};
