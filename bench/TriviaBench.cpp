// The trivia game on a headless 256 x 192 surface: the bundled layout installed by the start-up
// scan and shown through the real screen manager with a game of ten questions of four worded
// answers, the first question on show (its box and four answer boxes, the next question's
// boxes built ahead off to the side) and ten ticks of the question bar lit.
//
// BM_TriviaFrameAdvance times the screen's advanceByTime alone (the countdown and its text);
// BM_TriviaFrameAdvanceAndDraw adds the screen's render and the sprite batch: the frame of the
// question, its four answers and the bar. CPU time of the calling thread (llvmpipe draws in it
// too), as manual time, and its share of the 16.7 ms frame (counter "frame_share_pct").
// Goal: the frame under 1 ms.
//
// BM_TriviaNextQuestion times one move to the next question as "questionMovedOut" and
// "questionMovedIn" make it: the shown boxes taken off, the prepared ones swapped in, the
// following question's five boxes built. Goal: under 1 ms.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "App/AppDelegate.h"
#include "BenchGL.h"
#include "Foundation/HostClock.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "ScreenBenchKit.h"
#include "Screens/ZPScreenManager.h"
#include "Season/TriviaScreen.h"

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kQuestions = 10;
constexpr float kStep = 1.0f / 60.0f;

struct Bench {
    zpbench::ScreenBenchKit kit;
    TriviaScreen* screen = nullptr;
    std::string error;
};

std::vector<TriviaQuestion> questions()
{
    std::vector<TriviaQuestion> list;
    for (int q = 0; q < kQuestions; ++q) {
        TriviaQuestion question{"WHICH OF THESE IS ANSWER " + std::to_string(q % 4 + 1) + "?", "", {}};
        for (int n = 0; n < 4; ++n)
            question.answers.push_back({"ANSWER " + std::to_string(n + 1), "", n == q % 4});
        list.push_back(std::move(question));
    }
    return list;
}

Bench& bench()
{
    static Bench b = [] {
        Bench made;
        // The product's own set-up, as the launch does, before anything reads the product manager.
        made.error = made.kit.start(kWidth, kHeight, [] { setupProductManager(); });
        if (!made.error.empty())
            return made;
        if (!ZPBaseResourceInfo("KaloMenu+TriviaScreen").doesExist()) {
            made.error = "the trivia screen's layout is not in the store";
            return made;
        }
        ZPScreen::hideAll();
        TriviaScreen::startWithQuestions(questions());
        made.screen = TriviaScreen::screen();
        for (int i = 0; i < 120 && !made.screen->answersEnabled; ++i)
            made.kit.frame();
        if (!made.screen->answersEnabled || made.screen->currentAnswerBoxes.size() != 4 ||
            made.screen->preparedAnswerBoxes.size() != 4 ||
            made.screen->questionTicks.size() != static_cast<std::size_t>(kQuestions)) {
            made.error = "the first question did not come in with its answers, the next one and the bar";
            return made;
        }
        return made;
    }();
    return b;
}

enum class Part { Advance, Render, Frame };

void measureFrames(benchmark::State& state, Part part)
{
    Bench& b = bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    double spent = 0.0;
    for (auto _ : state) {
        // The game never runs out while it is measured.
        b.screen->remainingTime = 30.0f;
        const double begin = zpbench::threadSeconds();
        b.kit.clock->advance(kStep);
        b.screen->advanceByTime(kStep);
        if (part != Part::Advance) {
            ZPOpenGLManager::sharedManager()->setStartThreadState();
            b.screen->render();
        }
        if (part == Part::Frame)
            ZPSpriteManager::sharedManager()->executeDraw();
        const double frameTime = zpbench::threadSeconds() - begin;
        state.SetIterationTime(frameTime);
        spent += frameTime;
    }
    glFinish();
    if (b.screen->gameEnded)
        state.SkipWithError("the game ended while it was measured");
    state.counters["frame_share_pct"] = spent / static_cast<double>(state.iterations()) / 0.0167 * 100.0;
}

void BM_TriviaFrameAdvance(benchmark::State& state)
{
    measureFrames(state, Part::Advance);
}
BENCHMARK(BM_TriviaFrameAdvance)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TriviaFrameAdvanceAndRender(benchmark::State& state)
{
    measureFrames(state, Part::Render);
}
BENCHMARK(BM_TriviaFrameAdvanceAndRender)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TriviaFrameAdvanceAndDraw(benchmark::State& state)
{
    measureFrames(state, Part::Frame);
}
BENCHMARK(BM_TriviaFrameAdvanceAndDraw)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TriviaNextQuestion(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    for (auto _ : state) {
        // Round the game again before its last question: the list is the same every time.
        if (b.screen->questionIndex + 2 >= kQuestions) {
            state.PauseTiming();
            b.screen->removeCurrentQuestion();
            b.screen->swapInPreparedQuestion();
            b.screen->removeCurrentQuestion();
            b.screen->questionIndex = -1;
            b.screen->prepareNextQuestion();
            b.screen->swapInPreparedQuestion();
            b.screen->prepareNextQuestion();
            state.ResumeTiming();
        }
        const double begin = zpbench::threadSeconds();
        b.screen->removeCurrentQuestion();
        b.screen->swapInPreparedQuestion();
        b.screen->prepareNextQuestion();
        state.SetIterationTime(zpbench::threadSeconds() - begin);
    }
    if (b.screen->currentAnswerBoxes.size() != 4 || b.screen->preparedAnswerBoxes.size() != 4)
        state.SkipWithError("a question came in without its four answers");
}
BENCHMARK(BM_TriviaNextQuestion)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
