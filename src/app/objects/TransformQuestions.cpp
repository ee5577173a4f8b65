/*
 * Asks the two questions that come before transformed points are stored: which points to
 * transform, and which object receives them and whether its existing points are replaced.
 */
#include "TransformQuestions.h"

#include <QString>

#include "Bodies.h"
#include "CoordTransformation.h"
#include "MessageForms.h"
#include "ProgramState.h"

int AskTransformScope()
{
    TMessageForm1& box = MessageForm1();
    // The Yes button is relabelled "Selected", so mrYes stands for the selected points.
    box.CustomButtonCaption = QStringLiteral("Selected");
    box.CustomCaptionButtons = ButtonBit(MessageButton::Yes);
    return ShowMessageBox(QStringLiteral("Transform selected or all points?"), MessageKind::Confirmation,
                          ButtonSet({MessageButton::Yes, MessageButton::All, MessageButton::Abort}));
}

std::optional<TTransformDestination> AskTransformDestination(const QString& name, TBodyRecord* chosen)
{
    TTransformDestination destination;
    // The row's own object: by the name the first of two objects of one name got the points.
    TBodyRecord* existing = chosen;
    // Without a chosen row, the first object of that name is looked up, only to decide whether the
    // overwrite question applies.
    if (!existing)
        ProjectObjects.GetBody(name, existing);
    if (existing && existing->Points && existing->Points->Count > 0) {
        const int answer = ShowMessageBox(QStringLiteral("Overwrite existing coordinates?"), MessageKind::Confirmation,
                                          ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Abort}),
                                          ReturnAnswer(QuestionYes::ReplacesOtherData));
        // Any answer other than Yes or No cancels the whole transformation.
        if (answer != mrYes && answer != mrNo)
            return std::nullopt;
        destination.Overwrite = answer == mrYes;
    }
    // A chosen row wins. Otherwise the object is resolved by name, and destination.Created is
    // passed along for that call to set.
    destination.Body = chosen ? chosen : ResolveDestination(ProjectObjects, name, destination.Created);
    if (!destination.Body)
        return std::nullopt;
    return destination;
}
