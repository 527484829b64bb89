#pragma once
// Destroying an object later: the script API's destroy with a delay. The
// destruction is a record of the delayed-call manager (fixed and frame passes,
// still made when the manager is cleared); it runs the usual checks when it
// falls due and is dropped if the object is gone by then.
class Object;

void DestroyObjectDelayed(Object* object, float seconds);
