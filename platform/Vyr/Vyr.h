#pragma once
#include "Vyr/Clock.h"
#include "Vyr/Entity.h"
#include "Vyr/Log.h"
#include "Vyr/Ptr.h"
#include "Vyr/Reflect.h"
#include "Pelin/Pelin.h"

// Declares an entity type with its fields: VYR_ENTITY_CLASS( Name, Base, LIST ).
#define VYR_NO_FIELDS( A, P, C, E, O )
#define VYR_ENTITY_CLASS( Name, BaseT, LIST )                                     \
   class Name : public BaseT {                                                    \
    public:                                                                       \
      using Base = BaseT;                                                         \
      explicit Name( std::string const & n ) : BaseT( n ) {}                      \
      VYR_FIELDS( LIST )                                                          \
   };
