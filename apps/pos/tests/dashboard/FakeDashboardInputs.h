/*
 * Serves the dashboard's inputs from plain members, so a test can alter one value at a time. Each
 * setter stores its value before it emits changed(), so a slot that reads back through the getters
 * during the signal already sees the new value.
 */
#pragma once

#include "features/dashboard/DashboardInputs.h"

// The launcher's four watched values, set by a test.
class FakeDashboardInputs : public velmora::pos::DashboardInputs
{
public:
    velmora::pos::DashboardSession session() const override { return m_session; }
    velmora::platform::Translations texts() const override
    {
        return velmora::platform::Translations(m_language);
    }
    int openOrdersCount() const override { return m_openOrders; }
    int lowStockCount() const override { return m_lowStock; }

    void setSession(velmora::pos::DashboardSession session)
    {
        m_session = std::move(session);
        emit changed();
    }
    void setLanguage(const QString &language)
    {
        m_language = language;
        emit changed();
    }
    void setOpenOrders(int count)
    {
        m_openOrders = count;
        // Emitted even when the count equals the previous one, as no setter compares.
        emit changed();
    }
    void setLowStock(int count)
    {
        m_lowStock = count;
        emit changed();
    }

private:
    velmora::pos::DashboardSession m_session;
    QString m_language = QStringLiteral("en");
    int m_openOrders = 0;
    int m_lowStock = 0;
};
