#pragma once

#include "DemoSync.h"
#include "../CatalogSeed.h"

#include "core/orders/OrderService.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A waiter's terminal on a fresh store holding the demo catalog, against a
// running demo back end; nothing is pushed until the test pushes.
class DemoOrdersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        token = demo.signIn(QStringLiteral("4444"));
        ASSERT_FALSE(token.isEmpty());
        m_terminal =
                std::make_unique<DemoSync>(demo.baseUrl(), token, m_dir.filePath("velmora.sqlite"));
        m_terminal->network.kinds = {"none"}; // the test pushes itself
        CatalogSeed::loadInto(m_terminal->db);
        m_orders = std::make_unique<OrderService>(m_terminal->db, *m_terminal->service);
    }

    DemoBackendProcess demo;
    QString token;

    // Destroyed in reverse order: the order service, the terminal, its folder, then the back end.
    QTemporaryDir m_dir;
    std::unique_ptr<DemoSync> m_terminal;
    std::unique_ptr<OrderService> m_orders;
};
