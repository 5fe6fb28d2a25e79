// The trivia screen's question and answer boxes: built from the layout's templates under the
// "QuestionBox" and "AnswerBoxMount<n>" mounts, one set on show and the next one built ahead.
#include "Season/TriviaScreen.h"

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

namespace trivia_boxes_detail {

// A fresh copy of the template with one key written into it.
nlohmann::json templateWith(ZPScreen& screen, const char* templateName, const char* key, const std::string& value)
{
    nlohmann::json data = screen.templateNamed(templateName);
    // Writing a string key into a JSON array, string or number throws, so a template that is not
    // an object is replaced by an empty one. The node then loads with this single key.
    if (!data.is_object())
        data = nlohmann::json::object();
    data[key] = value;
    return data;
}

}  // namespace trivia_boxes_detail

// The prompt decides what is built: alone it becomes a one-line label, with an image it becomes a
// web image plus multi-line text. An image without a prompt is refused with a message, as is an
// empty question, yet the box is still returned, just without content.
std::shared_ptr<NodeBase> TriviaScreen::buildQuestionBox(std::weak_ptr<NodeBase> parent, const TriviaQuestion& question)
{
    using trivia_boxes_detail::templateWith;
    std::shared_ptr<NodeBase> box = ZPNodeFactory::createAndLoad<NodeBase>("box", parent, templateNamed("AnswerBoxMount"));
    const bool hasText = !question.prompt.empty();
    const bool hasImage = !question.promptImage.empty();
    if (hasText && !hasImage) {
        ZPNodeFactory::createAndLoad<NodeTextLabel>("text", box,
                                                    templateWith(*this, "QuestionTextOnly", "Text", question.prompt));
    } else if (hasText) {
        ZPNodeFactory::createAndLoad<NodeWebImage>(
            "image", box, templateWith(*this, "QuestionImage", "FactoryPreview", question.promptImage));
        ZPNodeFactory::createAndLoad<NodeTextMultiLine>(
            "text", box, templateWith(*this, "QuestionText_WithImage", "Text", question.prompt));
    } else if (hasImage) {
        ZPShowMessage("Image only not allowed for question", "ERROR");
    } else {
        ZPShowMessage("No Question Found", "ERROR");
    }
    return box;
}

// Unlike a question, an answer may be an image alone. readQuestion fills either text or image, so
// server data never reaches the branch with both; only a list passed straight to
// startWithQuestions can. An empty string from the server ends in the last branch.
std::shared_ptr<NodeBase> TriviaScreen::buildAnswerBox(std::weak_ptr<NodeBase> parent, const TriviaAnswer& answer)
{
    using trivia_boxes_detail::templateWith;
    std::shared_ptr<NodeBase> box = ZPNodeFactory::createAndLoad<NodeBase>("box", parent, templateNamed("AnswerBoxMount"));
    const bool hasText = !answer.text.empty();
    const bool hasImage = !answer.image.empty();
    if (hasText && !hasImage) {
        ZPNodeFactory::createAndLoad<NodeTextLabel>("text", box, templateWith(*this, "AnswerTextOnly", "Text", answer.text));
    } else if (hasImage && !hasText) {
        ZPNodeFactory::createAndLoad<NodeWebImage>("image", box,
                                                   templateWith(*this, "AnswerImageOnly", "FactoryPreview", answer.image));
    } else if (hasImage) {
        ZPNodeFactory::createAndLoad<NodeWebImage>(
            "image", box, templateWith(*this, "AnswerTextAndImage_Image", "FactoryPreview", answer.image));
        ZPNodeFactory::createAndLoad<NodeTextLabel>("text", box,
                                                    templateWith(*this, "AnswerTextAndImage_Text", "Text", answer.text));
    } else {
        ZPShowMessage("No Answer Found", "ERROR");
    }
    return box;
}

// Builds the question after questionIndex into the prepared slots and leaves the current boxes
// alone. After the last question it returns without building: with 5 questions and questionIndex
// 4, next is 5.
void TriviaScreen::prepareNextQuestion()
{
    const int next = questionIndex + 1;
    if (next < 0 || next >= static_cast<int>(questions.size()))
        return;
    // Boxes are appended below, so leftovers would push the new ones out of step with their answer
    // positions.
    preparedAnswerBoxes.clear();
    const TriviaQuestion& question = questions[static_cast<std::size_t>(next)];
    if (const std::shared_ptr<NodeBase> mount = nodeNamed("QuestionBox", true, nullptr))
        preparedQuestionBox = buildQuestionBox(mount, question);
    // Only four answers have a place (and a tap flag); the rest are reported, not laid out.
    if (question.answers.size() > static_cast<std::size_t>(kMaxAnswers))
        report("TriviaScreen prepareNextQuestion: a question has more than four answers; showing four ("
               + std::to_string(question.answers.size()) + ")");
    // Answers count from 0 and mounts from 1: answers[0] goes under AnswerBoxMount1.
    for (std::size_t n = 0; n < question.answers.size() && n < static_cast<std::size_t>(kMaxAnswers); ++n)
        if (const std::shared_ptr<NodeBase> mount = nodeNamed("AnswerBoxMount" + std::to_string(n + 1), true, nullptr))
            preparedAnswerBoxes.push_back(buildAnswerBox(mount, question.answers[n]));
}

// Makes the prepared boxes the current ones and moves questionIndex on, from -1 to 0 at the start
// of a game. The old boxes must be detached by removeCurrentQuestion first, because the
// assignments here drop the pointers to them.
void TriviaScreen::swapInPreparedQuestion()
{
    currentQuestionBox = std::move(preparedQuestionBox);
    preparedQuestionBox = nullptr;
    currentAnswerBoxes = std::move(preparedAnswerBoxes);
    // A moved-from vector may hold anything, so it is emptied explicitly.
    preparedAnswerBoxes.clear();
    if (currentQuestionBox)
        currentQuestionBox->getTransformation().offset.x = 0.0f;
    // Only flags with a box are reset. After a four-answer question, a three-answer one leaves the
    // fourth flag as it was, which is why answerTapped also checks the question's own answer
    // count.
    for (std::size_t n = 0; n < currentAnswerBoxes.size() && n < answerAvailable.size(); ++n) {
        answerAvailable[n] = true;
        if (currentAnswerBoxes[n])
            currentAnswerBoxes[n]->getTransformation().offset.x = 0.0f;
    }
    ++questionIndex;
}

// Detaches each box from its mount by giving it an empty parent, then lets go of the pointers.
// Null boxes are skipped, so calling it twice, or before any question is shown, does nothing.
void TriviaScreen::removeCurrentQuestion()
{
    for (const std::shared_ptr<NodeBase>& box : currentAnswerBoxes)
        if (box)
            box->setParent(std::weak_ptr<NodeBase>());
    if (currentQuestionBox)
        currentQuestionBox->setParent(std::weak_ptr<NodeBase>());
    currentAnswerBoxes.clear();
    currentQuestionBox = nullptr;
}
