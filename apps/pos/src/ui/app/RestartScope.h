#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

namespace velmora::pos {

// Wraps the whole interface. `restart` throws away everything below the scope
// and builds it anew under a fresh key; what lives above it (the router, the
// state holders) keeps its state, so the same page comes back with its data.
// The live scope puts its restart operation into `appRestartHook`.
class RestartScope : public QWidget
{
    Q_OBJECT
public:
    using Builder = std::function<QWidget *()>;

    explicit RestartScope(Builder builder, QWidget *parent = nullptr);
    ~RestartScope() override;

    void restart();

    QUuid key() const { return m_key; }
    QWidget *content() const { return m_content; }

signals:
    void restarted();

private:
    void build();

    Builder m_builder;
    QUuid m_key;
    QPointer<QWidget> m_content;
};

} // namespace velmora::pos
