/*
 * Renders edges as Mermaid text, in one pass and in the order given. The names are written
 * unescaped, so they must already be valid in Mermaid.
 */
#include "core/StateDiagram.hpp"

#include <cstddef>

namespace sorvane {

std::string stateDiagram(std::string_view initialState, const std::vector<DiagramEdge>& edges) {
    std::string text = "stateDiagram-v2\n    [*] --> ";
    text.append(initialState);
    for (const DiagramEdge& edge : edges) {
        text.append("\n    ").append(edge.from).append(" --> ").append(edge.to).append(": ").append(
            edge.event);
        // The brackets are written even without effects: two effects a and b give "[a, b]", none
        // gives "[]".
        text.append(" [");
        for (std::size_t i = 0; i < edge.effects.size(); ++i) {
            if (i > 0)
                text.append(", ");
            text.append(edge.effects[i]);
        }
        text.append("]");
    }
    return text;
}

} // namespace sorvane
