#include "app/shared/StatusPanelEdges.h"

#include <algorithm>

TStatusPanelEdges ComputeStatusPanelEdges(const TStatusPanelWidths& widths)
{
    TStatusPanelEdges edges{};
    edges[0] = 3;
    edges[1] = edges[0] + widths[1] + 2;
    for (int i = 2; i <= 10; ++i)
        edges[i] = edges[i - 1] + widths[i];
    edges[11] = 50;
    return edges;
}

void UpdateStatusPanelEdges(TStatusPanelEdges& edges, const TStatusPanelWidths& widths)
{
    for (int i = 6; i <= 10; ++i)
        edges[i] = edges[i - 1] + widths[i];
    edges[11] = 50;
}

int WideStatusPanelWidth(int formWidth, const TStatusPanelEdges& edges, int currentWidth)
{
    if (currentWidth < 5)
        return 5;
    // The 140 pixels to spare hold the auto-save button and the last panel;
    // that panel shows the document's encoding and line breaks and needs
    // room for the longest of them ("UTF-16LE  CRLF").
    constexpr int kDocumentKindRoom = 24;
    return std::max(0, formWidth - edges[5] - (edges[10] - edges[6]) - 140 - kDocumentKindRoom);
}
