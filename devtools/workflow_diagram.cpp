/*
 * Turns an agent's parsed code into a small graph and draws that graph in a scrollable view.
 * WorkflowOf reads the action text line by line, makes a node at an activity's first call and
 * records an arrow from the previous call, then adds the uncalled sections and the end. The
 * WorkflowDiagram constructor lays the nodes out in index order and routes the arrows from that
 * order. Node indexes tie the two halves together, so nodes are appended and never moved or
 * removed.
 */
#include "devtools/workflow_diagram.h"

#include "devtools/agent_code.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace zentra {

namespace {

constexpr qreal kBoxWidth = 220;
constexpr qreal kRowHeight = 110;
constexpr qreal kMargin = 12;

// Takes the text between the first and the last quote of the line, so name("Check") gives Check.
// With no quote, or a single one, both searches meet and the caption is empty.
QString subactivityCaption(const QString& line)
{
    const qsizetype open = line.indexOf(u'"');
    const qsizetype close = line.lastIndexOf(u'"');
    return open >= 0 && close > open ? line.mid(open + 1, close - open - 1) : QString();
}

QString boxText(const WorkflowNode& node)
{
    QString text = node.name;
    // The start and end nodes are built with hasSection false too, so their names are exempted
    // from the note.
    if (!node.hasSection && node.name != u"Start" && node.name != u"End")
        text += QStringLiteral("\n(no section)");
    for (const QString& sub : node.subactivities)
        text += QStringLiteral("\n  · ") + sub;
    return text;
}

void arrow(QGraphicsScene& scene, QPointF from, QPointF to, const QPen& pen)
{
    scene.addLine(QLineF(from, to), pen);
    // The head is two strokes of length 10, turned 2.6 radians (about 149 degrees) either way from
    // the shaft's direction, so they run back from the tip. For an arrow straight down they end
    // about 5 to each side of the tip and 9 above it.
    const qreal angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    for (const qreal side : {2.6, -2.6})
        scene.addLine(QLineF(to, to + QPointF(10 * std::cos(angle + side), 10 * std::sin(angle + side))), pen);
}

}  // namespace

// Calls to A, B and A again give the nodes Start 0, A 1, B 2, End 3 and the arrows 0-1, 1-2, 2-1,
// 1-3. Action text without a call gives the single arrow from Start to End.
WorkflowModel WorkflowOf(ScriptEngine& engine, const AgentCodeParts& parts)
{
    WorkflowModel model;
    model.nodes.push_back({QStringLiteral("Start"), {}, false});
    const auto nodeOf = [&model, &parts](const QString& name) {
        // The search begins at 1, so an activity that is itself named "Start" gets its own node
        // instead of merging with the opening one.
        for (std::size_t i = 1; i < model.nodes.size(); ++i)
            if (model.nodes[i].name == name)
                return static_cast<int>(i);
        WorkflowNode node{name, {}, false};
        if (const int s = parts.FindSection(name); s >= 0) {
            node.hasSection = true;
            for (const QString& line : parts.sections[static_cast<std::size_t>(s)].lines)
                if (line.trimmed().startsWith(u"start_bpm_subactivity"))
                    node.subactivities << subactivityCaption(line);
        }
        model.nodes.push_back(node);
        return static_cast<int>(model.nodes.size()) - 1;
    };
    const auto turn = [&model](int from, int to) {
        const std::pair<int, int> a{from, to};
        if (std::find(model.arrows.begin(), model.arrows.end(), a) == model.arrows.end())
            model.arrows.push_back(a);
    };
    int last = 0;
    for (const QString& line : TextLines(parts.actionText))
        if (const ActivityCall call = ActivityCallOf(engine, line)) {
            const int node = nodeOf(call.name);
            turn(last, node);
            last = node;
        }
    // Sections the action code does not call stand apart.
    for (const AgentSection& section : parts.sections)
        nodeOf(section.name);
    // Added after the uncalled sections to keep the highest index. Adding those sections left last
    // alone, so the closing arrow still leaves the last activity called.
    model.nodes.push_back({QStringLiteral("End"), {}, false});
    turn(last, static_cast<int>(model.nodes.size()) - 1);
    return model;
}

WorkflowDiagram::WorkflowDiagram(const WorkflowModel& model, const QString& agentName, QWidget* parent)
    : QGraphicsView(parent), m_model(model)
{
    setObjectName(QStringLiteral("AgCoordFrm"));
    setWindowTitle(tr("Workflow of %1").arg(agentName));
    setInteractive(false);
    setRenderHint(QPainter::Antialiasing);
    // The view does not take ownership in setScene, so the scene is made its child to be deleted
    // with it.
    auto* scene = new QGraphicsScene(this);
    // One column top to bottom in the order the code reaches the activities; a box
    // reached again is drawn once and its arrows go back up to it.
    std::vector<QRectF> boxes;
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const QString text = boxText(model.nodes[i]);
        auto* label = new QGraphicsSimpleTextItem(text);
        const QRectF textRect = label->boundingRect();
        const QRectF box(0, static_cast<qreal>(i) * kRowHeight, std::max(kBoxWidth, textRect.width() + 2 * kMargin),
                         textRect.height() + 2 * kMargin);
        scene->addRect(box, QPen(Qt::darkBlue),
                       QBrush(i == 0 || i + 1 == model.nodes.size() ? QColor(0xdde8f6) : QColor(0xfff6d8)));
        label->setPos(box.topLeft() + QPointF(kMargin, kMargin));
        label->setData(0, static_cast<int>(i));
        scene->addItem(label);
        boxes.push_back(box);
    }
    const QPen pen(Qt::darkGray, 1.5);
    for (const auto& [from, to] : model.arrows) {
        const QRectF& a = boxes[static_cast<std::size_t>(from)];
        const QRectF& b = boxes[static_cast<std::size_t>(to)];
        // A higher index means a lower box, so the arrow runs from bottom edge to top edge.
        if (to > from) {
            arrow(*scene, QPointF(a.center().x(), a.bottom()), QPointF(b.center().x(), b.top()), pen);
        } else {
            // Back to an earlier box: around the right side.
            const qreal x = std::max(a.right(), b.right()) + 30;
            scene->addLine(QLineF(a.right(), a.center().y(), x, a.center().y()), pen);
            scene->addLine(QLineF(x, a.center().y(), x, b.center().y()), pen);
            arrow(*scene, QPointF(x, b.center().y()), QPointF(b.right(), b.center().y()), pen);
        }
    }
    setScene(scene);
    resize(420, 560);
}

QStringList WorkflowDiagram::boxTexts() const
{
    QStringList texts;
    // Ascending stacking order is insertion order for items of equal depth, and the labels were
    // added in node order; the cast drops boxes and lines.
    for (QGraphicsItem* item : scene()->items(Qt::AscendingOrder))
        if (auto* label = dynamic_cast<QGraphicsSimpleTextItem*>(item))
            texts << label->text();
    return texts;
}

}  // namespace zentra
