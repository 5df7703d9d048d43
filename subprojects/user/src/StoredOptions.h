#pragma once
// The options of a case read back from the store, checked before it is
// calculated. A part builds its own parts from its options when it is made
// new; read back, it is made of the parts the store holds. An option edited
// in the store since would be applied to some parts and not to others (a
// stage count that drops stages but keeps their share of the area), so a
// case whose options do not give the parts it holds is refused, naming the
// options and the part that differs.

class Model;

namespace Vurex::User::detail {

// Raises ErrorRunTime for a stored option outside what its part's type
// declares, or the case's type for the options its parts read (the message
// "new" gives for it, with the part that holds it), and for a
// case whose options give other parts than it holds (an option changed or a
// part removed in the store): "the parts of GM do not follow its options
// (stages = 5): GM.GM6 is stored beyond them; ...", naming the options of
// the part that differs (or, for a part of another type, of its parent).
// Then the case is read as the options "new" would have been given for it
// (the case's own; each option its parts read, with the value most of the
// parts that hold it hold; an option a module passes on to one stage under
// another name, with the value that stage holds), refused as "new" refuses
// them (typeV = "Membrane12Rtsc" beside typeX =
// "MembraneMulti12<Membrane12Cstr>"), and the case "new" makes of them must
// be the stored one, every part's options included: "the parts of the case
// do not follow its options (...): GM.GM3 holds drivingForce = "outlet"
// where they give "bounded"". A feed the case is given (a stream of its own
// from "source", no torn stream's half) holds the flash mode that `new`
// built, which takes none: "the parts of the case do not follow its
// options (...): FEED holds flashoption = "PH" where they give "PT"".
void refuseEditedOptions(const Model& model);

} // namespace Vurex::User::detail
