#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvane {

// One transition of a machine's documentation diagram.
struct DiagramEdge {
    std::string from;
    std::string to;
    std::string event;
    std::vector<std::string> effects;
};

// A Mermaid state diagram: the initial arrow, then one line per edge in the given order.
std::string stateDiagram(std::string_view initialState, const std::vector<DiagramEdge>& edges);

// Every sample state under every sample event, in that order, each result named by `resultName`.
template <class Machine, class ResultName, class EventName>
std::vector<DiagramEdge>
diagramEdges(const std::vector<std::pair<std::string, typename Machine::State>>& samples,
             const std::vector<typename Machine::Event>& events, ResultName resultName, EventName eventName) {
    std::vector<DiagramEdge> edges;
    for (const auto& [name, sample] : samples) {
        for (const auto& event : events) {
            const auto next = Machine::reduce(sample, event);
            DiagramEdge edge{name, resultName(next.state), eventName(event), {}};
            for (const auto& effect : next.effects)
                edge.effects.push_back(Machine::describe(effect));
            edges.push_back(std::move(edge));
        }
    }
    return edges;
}

} // namespace sorvane
