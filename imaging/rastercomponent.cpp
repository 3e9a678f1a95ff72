/*
 * Keeps a two-way link between components and hosts: an attached component sits in its host's
 * m_components, and whichever side is destroyed first removes the entry, so neither holds a
 * dangling pointer. A component's target is either a host or a caller-owned bitmap, never both,
 * and Background, target and targetChanged go through the host whenever one is attached.
 */
#include "imaging/rastercomponent.h"

#include <algorithm>

TRasterHost::~TRasterHost()
{
    // Components detach themselves, which edits the list: work on a copy.
    const std::vector<TRasterComponent*> attached = m_components;
    for (TRasterComponent* c : attached)
        c->detachView();
}

bool TRasterHost::hostSelection(int&, int&, int&, int&) const
{
    return false;
}

TRasterComponent::~TRasterComponent()
{
    detachView();
}

void TRasterComponent::detachView()
{
    if (!m_view)
        return;
    auto& list = m_view->m_components;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_view = nullptr;
}

void TRasterComponent::SetAttachedRaster(TRasterHost* view)
{
    // Skips only a true repeat; with a bitmap attached (m_view is then null),
    // SetAttachedRaster(nullptr) still runs and clears the bitmap.
    if (view == m_view && !m_bitmap)
        return;
    detachView();
    m_bitmap = nullptr;
    m_view = view;
    if (view)
        view->m_components.push_back(this);
}

void TRasterComponent::SetAttachedBitmap(TRasterBitmap* bitmap)
{
    detachView();
    m_bitmap = bitmap;
}

TColor TRasterComponent::Background() const
{
    return m_view ? m_view->hostBackground() : m_background;
}

TRasterBitmap* TRasterComponent::target() const
{
    if (m_view)
        return &m_view->hostBitmap();
    return m_bitmap;
}

void TRasterComponent::targetChanged()
{
    if (m_view)
        m_view->hostBitmapChanged();
}

void TRasterComponent::progress(int percent)
{
    // Clamping first means 150 and 100 count as the same value, so only one event is raised.
    percent = std::clamp(percent, 0, 100);
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    if (OnProgress)
        OnProgress(this, percent);
}
