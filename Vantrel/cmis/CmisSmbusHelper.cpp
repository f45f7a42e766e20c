#include "Vantrel/cmis/CmisSmbusHelper.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

CmisSmbusHelper::CmisSmbusHelper( Pelin::String const & name, OsfpCtrlSm * ctrlSm )
      : Xcvr::CmisSmbusHelperBase( name ), ctrlSm_( ctrlSm ) {}

Vyr::Ptr< CmisSmbusHelper > CmisSmbusHelper::CmisSmbusHelperIs( Pelin::String const & name,
                                                                OsfpCtrlSm * ctrlSm ) {
   auto h = Vyr::make< CmisSmbusHelper >( name, ctrlSm );
   h->hasNotificationActiveIs( true );
   return h;
}

Vyr::Ptr< CmisSmbusHelper > cmisSmbusHelperFactory( Pelin::String const & name,
                                                    OsfpCtrlSm * ctrlSm ) {
   return CmisSmbusHelper::CmisSmbusHelperIs( name, ctrlSm );
}

void CmisSmbusHelper::doRead( Vyr::Ptr< Hardware::UbokRequest > const & req,
                              Xcvr::CmisRegAddr const & reg, std::uint8_t length ) {
   VANTREL_ASSERT( ctrlSm_, "ctrlSm()" );
   VANTREL_ASSERT( buf(), "buf()" );
   buf()->lengthIs( length );
   clearSmbusRequest( req );
   ctrlSm_->doReadArea( req, reg, buf() );
   req->stateIs( Hardware::UbokRequest::started );
}

void CmisSmbusHelper::doBlockMultiWriteLowerPage( Vyr::Ptr< Hardware::UbokRequest > const & req,
                                                  Xcvr::CmisRegAddr const & reg,
                                                  Pelin::Bytes const & data,
                                                  std::uint8_t valueSize,
                                                  std::uint8_t accessSize ) {
   VANTREL_ASSERT( ctrlSm_, "ctrlSm()" );
   VANTREL_ASSERT( reg.addr() < 128, "reg.addr() < 128" );
   writeData_ = data;
   clearSmbusRequest( req );
   ctrlSm_->qBlockMultibyteWrite( req, reg.addr(), writeData_, valueSize, accessSize );
   req->stateIs( Hardware::UbokRequest::started );
}

void CmisSmbusHelper::doWriteByte( Vyr::Ptr< Hardware::UbokRequest > const & req,
                                   Xcvr::CmisRegAddr const & reg, std::uint8_t value ) {
   VANTREL_ASSERT( ctrlSm_, "ctrlSm()" );
   VANTREL_ASSERT( reg.addr() >= 128, "reg.addr() >= 128" );
   clearSmbusRequest( req );
   ctrlSm_->qWriteUpperPage( req, reg, value );
   req->stateIs( Hardware::UbokRequest::started );
}

void CmisSmbusHelper::doBlockMultibyteWrite( Vyr::Ptr< Hardware::UbokRequest > const & req,
                                             Xcvr::CmisRegAddr const & reg,
                                             Pelin::Bytes const & data, std::uint8_t valueSize,
                                             std::uint8_t accessSize ) {
   VANTREL_ASSERT( ctrlSm_, "ctrlSm()" );
   VANTREL_ASSERT( reg.addr() >= 128, "reg.addr() >= 128" );
   writeData_ = data;
   clearSmbusRequest( req );
   ctrlSm_->qBlockMultiWriteUpperPage( req, reg, writeData_, valueSize, accessSize );
   req->stateIs( Hardware::UbokRequest::started );
}

} // namespace Moduvar
